#!/usr/bin/python3
"""Writes a tiny ONNX model for tests: input "input", output "output", float [1, 4, F, T].

usage: make_test_model.py OUT KIND F T [extra...]
kinds: identity, zero
"""
import sys

import onnx
from onnx import TensorProto, helper


def main():
    out, kind, f, t = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    shape = [1, 4, f, t]
    x = helper.make_tensor_value_info("input", TensorProto.FLOAT, shape)
    y = helper.make_tensor_value_info("output", TensorProto.FLOAT, shape)
    initializers = []
    if kind == "identity":
        nodes = [helper.make_node("Identity", ["input"], ["output"])]
    elif kind == "zero":
        initializers.append(helper.make_tensor("zero", TensorProto.FLOAT, [], [0.0]))
        nodes = [helper.make_node("Mul", ["input", "zero"], ["output"])]
    else:
        sys.exit("unknown kind: " + kind)
    graph = helper.make_graph(nodes, "test_" + kind, [x], [y], initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, out)


if __name__ == "__main__":
    main()
