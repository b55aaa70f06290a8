<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AVS_TaskCustomItem</name>
    <message>
        <source>未知状态</source>
        <translation>unknown state</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>read</translation>
    </message>
    <message>
        <source>分离中</source>
        <translation>separating</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>complete</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>error</translation>
    </message>
</context>
<context>
    <name>DownloadCustomItem</name>
    <message>
        <source>下载</source>
        <translation>download</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>stop</translation>
    </message>
    <message>
        <source>错误!输出目录不存在</source>
        <translation>Error! The output directory does not exist</translation>
    </message>
    <message>
        <source>请重新设置保存路径</source>
        <translation>Please reset the save path</translation>
    </message>
    <message>
        <source>模型文件移动失败</source>
        <translation>The model file could not be moved into the save folder</translation>
    </message>
    <message>
        <source>模型下载失败</source>
        <translation>The model download failed</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>主页</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>音频分离</source>
        <translation>Audio separation</translation>
    </message>
    <message>
        <source>超分辨率</source>
        <translation>Super Resolution</translation>
    </message>
    <message>
        <source>更多软件</source>
        <translation>More software</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>联系我们</source>
        <translation>contact us</translation>
    </message>
    <message>
        <source>关于软件</source>
        <translation>About this software</translation>
    </message>
    <message>
        <source>青桐工坊</source>
        <translation>Qingtong Gongfang</translation>
    </message>
    <message>
        <source>AI赋能,创作无限...</source>
        <translation>AI empowered, unlimited creation...</translation>
    </message>
    <message>
        <source>版本:</source>
        <translation>Version:</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>检测到新版本</source>
        <translation>new version detected</translation>
    </message>
    <message>
        <source>本地版本</source>
        <translation>local version</translation>
    </message>
    <message>
        <source>最新版本</source>
        <translation>new version</translation>
    </message>
    <message>
        <source>更新内容</source>
        <translation>update content</translation>
    </message>
    <message>
        <source>去更新</source>
        <translation>to update</translation>
    </message>
    <message>
        <source>跳过本版本更新</source>
        <translation>Skip this version update</translation>
    </message>
    <message>
        <source>下次再说</source>
        <translation>next time</translation>
    </message>
    <message>
        <source>错误!视频文件合成失败</source>
        <translation>Error! Composition of video files failed</translation>
    </message>
    <message>
        <source>错误!开始时间必须早于结束时间</source>
        <translation>Error! The start time must come before the end time</translation>
    </message>
    <message>
        <source>错误!所选范围内没有声音</source>
        <translation>Error! There is no sound in the chosen range</translation>
    </message>
    <message>
        <source>错误!分离模型没有加载</source>
        <translation>Error! The separation model is not loaded</translation>
    </message>
</context>
<context>
    <name>SR_ESRGAN_ncnn_Strategy</name>
    <message>
        <source>不支持图片格式</source>
        <translation>Image format not supported</translation>
    </message>
    <message>
        <source>错误!视频文件加载失败</source>
        <translation>Error! Video file failed to load</translation>
    </message>
    <message>
        <source>错误!视频文件合成失败</source>
        <translation>Error! Composition of video files failed</translation>
    </message>
    <message>
        <source>错误!放大结果是一片纯色,模型可能已损坏</source>
        <translation>Error! The upscaled picture is one plain colour; the model may be broken</translation>
    </message>
    <message>
        <source>错误!最后处理失败</source>
        <translation>Error! Last processing failed</translation>
    </message>
    <message>
        <source>输入文件不存在</source>
        <translation>Input file not found</translation>
    </message>
    <message>
        <source>不支持的媒体类型</source>
        <translation>Unsupported media type</translation>
    </message>
</context>
<context>
    <name>SR_TaskProcessor_QT</name>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>TaskCustomItem</name>
    <message>
        <source>编辑</source>
        <translation>edit</translation>
    </message>
    <message>
        <source>链接文件</source>
        <translation>link file</translation>
    </message>
</context>
<context>
    <name>TaskListWidgetsClass</name>
    <message>
        <source>将音频或视频文件拖放到这里</source>
        <translation>Drag and drop audio or video files here</translation>
    </message>
    <message>
        <source>一款通过AI人工智能 准确分离人声和背景音乐的软件</source>
        <translation>A software that accurately separates human voice and background music through AI artificial intelligence</translation>
    </message>
    <message>
        <source>使用流程:设置窗口配置模型文件--&gt;添加文件--&gt;“开始”分离</source>
        <translation>Use process: set window configuration model file --&gt; add file --&gt; &quot;start&quot; separation</translation>
    </message>
    <message>
        <source>输出路径:</source>
        <translation>output path:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>choose</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>stop</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>start</translation>
    </message>
    <message>
        <source>选择默认保存目录</source>
        <translation>Select the default save directory</translation>
    </message>
    <message>
        <source>选择视频文件</source>
        <translation>Select a document</translation>
    </message>
    <message>
        <source>以下文件不能导入</source>
        <translation>The following files cannot be imported</translation>
    </message>
    <message>
        <source>去设置</source>
        <translation>to settings</translation>
    </message>
    <message>
        <source>instrumental模型加载失败.
</source>
        <translation>The instrumental model failed to load.
</translation>
    </message>
    <message>
        <source>背景音乐分离模型加载失败</source>
        <translation>Background music separation model failed to load</translation>
    </message>
    <message>
        <source>vocals模型加载失败.
</source>
        <translation>The vocals model failed to load.
</translation>
    </message>
    <message>
        <source>人声分离模型加载失败</source>
        <translation>Vocal separation model failed to load</translation>
    </message>
    <message>
        <source>错误!没有选择分离类型</source>
        <translation>Error! No separation type is chosen</translation>
    </message>
    <message>
        <source>错误!开始时间必须早于结束时间</source>
        <translation>Error! The start time must be before the end time</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>文件已经存在 是否覆盖</source>
        <translation>The file already exists whether to overwrite</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>cover</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>成功：</source>
        <translation>success:</translation>
    </message>
    <message>
        <source>失败:</source>
        <translation>fail:</translation>
    </message>
    <message>
        <source>导出统计</source>
        <translation>export statistics</translation>
    </message>
    <message>
        <source>显示输出文件夹</source>
        <translation>show output folder</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>close</translation>
    </message>
</context>
<context>
    <name>TaskQListWidget</name>
    <message>
        <source>显示源文件</source>
        <translation>show source file</translation>
    </message>
    <message>
        <source>显示输出文件</source>
        <translation>show output file</translation>
    </message>
    <message>
        <source>打开编辑器</source>
        <translation>open editor</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>reset</translation>
    </message>
    <message>
        <source>仅重置状态</source>
        <translation>reset state only</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>delete</translation>
    </message>
</context>
<context>
    <name>TaskRunGuard</name>
    <message>
        <source>正在处理的任务不能删除或重置,请先停止。</source>
        <translation>The task being processed cannot be deleted or reset. Stop the run first.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
</context>
<context>
    <name>VideoQtWidgetsClass</name>
    <message>
        <source>分离类型:</source>
        <translation>Separation type:</translation>
    </message>
    <message>
        <source>背景</source>
        <translation>Background music</translation>
    </message>
    <message>
        <source>人声</source>
        <translation>vocal</translation>
    </message>
    <message>
        <source>输出格式:</source>
        <translation>Output format:</translation>
    </message>
    <message>
        <source>跟随输入</source>
        <translation>follow input</translation>
    </message>
    <message>
        <source>wav</source>
        <translation>wav</translation>
    </message>
    <message>
        <source>保存返回列表</source>
        <translation>save return list</translation>
    </message>
</context>
</TS>
