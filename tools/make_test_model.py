#!/usr/bin/python3
"""Writes a tiny ONNX model for tests: input "input", output "output", float [1, 4, F, T].

usage: make_test_model.py OUT KIND F T [extra...]
kinds:
  identity          output = input
  zero              output = 0
  swap              planes 0, 1 and 2, 3 exchanged (the two channels of a pair swap)
  freqmask CUT      bins f >= CUT set to 0
  bandpass LO HI    bins outside LO <= f < HI set to 0
  bandstop LO HI    bins LO <= f < HI set to 0
  timemask CUT      frames t >= CUT of every chunk set to 0
  gain K            output = K * input
  heavy ROUNDS      output = input after ROUNDS rounds of multiply by 2 and by 0.5 (benchmarks)
models that break the contract (the engine must refuse them or fail the task):
  planes3           input and output [1, 3, F, T]
  symbolic          F and T are symbolic dimensions
  wrongname         input named "x"
  int64             int64 input and output
  twoinputs         a second input "aux"
  badoutput         output declared [1, 4, F, T] but computed with T / 2 frames
  bigdims BF BT     identity of shape [1, 4, BF, BT]: F and T beyond the engine's int sizes
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


def const(name, array):
    return numpy_helper.from_array(np.asarray(array, dtype=np.float32), name)


def main():
    out, kind, f, t = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    extra = sys.argv[5:]
    shape = [1, 4, f, t]
    in_name, elem = "input", TensorProto.FLOAT
    in_shape, out_shape = shape, shape
    inputs_extra = []
    initializers = []
    check = True
    if kind == "identity":
        nodes = [helper.make_node("Identity", ["input"], ["output"])]
    elif kind == "zero":
        initializers.append(helper.make_tensor("zero", TensorProto.FLOAT, [], [0.0]))
        nodes = [helper.make_node("Mul", ["input", "zero"], ["output"])]
    elif kind == "swap":
        initializers.append(numpy_helper.from_array(np.array([2, 3, 0, 1], dtype=np.int64), "order"))
        nodes = [helper.make_node("Gather", ["input", "order"], ["output"], axis=1)]
    elif kind == "freqmask":
        cut = int(extra[0])
        mask = np.zeros((1, 1, f, 1), dtype=np.float32)
        mask[0, 0, :cut, 0] = 1.0
        initializers.append(const("mask", mask))
        nodes = [helper.make_node("Mul", ["input", "mask"], ["output"])]
    elif kind in ("bandpass", "bandstop"):
        lo, hi = int(extra[0]), int(extra[1])
        mask = np.zeros((1, 1, f, 1), dtype=np.float32)
        mask[0, 0, lo:hi, 0] = 1.0
        if kind == "bandstop":
            mask = 1.0 - mask
        initializers.append(const("mask", mask))
        nodes = [helper.make_node("Mul", ["input", "mask"], ["output"])]
    elif kind == "timemask":
        cut = int(extra[0])
        mask = np.zeros((1, 1, 1, t), dtype=np.float32)
        mask[0, 0, 0, :cut] = 1.0
        initializers.append(const("mask", mask))
        nodes = [helper.make_node("Mul", ["input", "mask"], ["output"])]
    elif kind == "gain":
        initializers.append(const("gain", float(extra[0])))
        nodes = [helper.make_node("Mul", ["input", "gain"], ["output"])]
    elif kind == "heavy":
        # Powers of two keep the values exact; neutral constants would be optimised away.
        rounds = int(extra[0]) if extra else 8
        initializers += [const("two", 2.0), const("half", 0.5)]
        nodes, prev = [], "input"
        for i in range(rounds):
            nodes.append(helper.make_node("Mul", [prev, "two"], [f"m{i}"]))
            last = "output" if i == rounds - 1 else f"a{i}"
            nodes.append(helper.make_node("Mul", [f"m{i}", "half"], [last]))
            prev = last
    elif kind == "bigdims":
        in_shape = out_shape = [1, 4, int(extra[0]), int(extra[1])]
        nodes = [helper.make_node("Identity", ["input"], ["output"])]
    elif kind == "planes3":
        in_shape = out_shape = [1, 3, f, t]
        nodes = [helper.make_node("Identity", ["input"], ["output"])]
    elif kind == "symbolic":
        in_shape = out_shape = ["batch", 4, "F", "T"]
        nodes = [helper.make_node("Identity", ["input"], ["output"])]
    elif kind == "wrongname":
        in_name = "x"
        nodes = [helper.make_node("Identity", ["x"], ["output"])]
    elif kind == "int64":
        elem = TensorProto.INT64
        nodes = [helper.make_node("Identity", ["input"], ["output"])]
    elif kind == "twoinputs":
        inputs_extra.append(helper.make_tensor_value_info("aux", TensorProto.FLOAT, shape))
        nodes = [helper.make_node("Add", ["input", "aux"], ["output"])]
    elif kind == "badoutput":
        initializers += [
            numpy_helper.from_array(np.array([0], dtype=np.int64), "starts"),
            numpy_helper.from_array(np.array([max(1, t // 2)], dtype=np.int64), "ends"),
            numpy_helper.from_array(np.array([3], dtype=np.int64), "axes"),
        ]
        nodes = [helper.make_node("Slice", ["input", "starts", "ends", "axes"], ["output"])]
        check = False
    else:
        sys.exit("unknown kind: " + kind)
    x = helper.make_tensor_value_info(in_name, elem, in_shape)
    y = helper.make_tensor_value_info("output", elem, out_shape)
    graph = helper.make_graph(nodes, "test_" + kind, [x] + inputs_extra, [y], initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 8
    if check:
        onnx.checker.check_model(model)
    onnx.save(model, out)


if __name__ == "__main__":
    main()
