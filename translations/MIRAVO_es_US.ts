<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AVS_SettingQtWidgetsClass</name>
    <message>
        <source>必须选择模型(2个均要选择),软件才能正常工作

分离背景音模型通常选择instrumental.onnx
分离人声音模型通常选择vocals.onnx
没有模型文件可以通过下面自动下载来获取模型文件</source>
        <translation>The model must be selected (both must be selected) for the software to work properly

Separate the background sound model usually choose instrumental.onnx
Separate human voice model usually choose vocals.onnx
No model files can be obtained by automatically downloading below</translation>
    </message>
    <message>
        <source>自动下载模型</source>
        <translation>Download models automatically</translation>
    </message>
    <message>
        <source>安装教程：下载模型 -&gt; 刷新 -&gt; 加载模型</source>
        <translation>Installation tutorial: download model -&gt; refresh -&gt; load model</translation>
    </message>
    <message>
        <source>手动下载模型</source>
        <translation>Manually download the model</translation>
    </message>
    <message>
        <source>跳转网页下载</source>
        <translation>Jump to the web page to download</translation>
    </message>
    <message>
        <source>使用教程:
1,到网页下载模型.
2,复制模型文件到模型储存位置
3,选择下载的模型 
4,验证模型是否可用</source>
        <translation>Tutorial:
1, Go to the website to download the model.
2, Copy the model file to the model storage location
3, Select the downloaded model
4, Verify that the model is available</translation>
    </message>
    <message>
        <source>模型存储位置：</source>
        <translation>Model storage location:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>choose</translation>
    </message>
    <message>
        <source>显示存储位置</source>
        <translation>show storage location</translation>
    </message>
    <message>
        <source>模型设置</source>
        <translation>model settings</translation>
    </message>
    <message>
        <source>分离背景音模型:</source>
        <translation>Separate background sound model:</translation>
    </message>
    <message>
        <source>分离人声音模型:</source>
        <translation>Separate human voice model:</translation>
    </message>
    <message>
        <source>加载模型</source>
        <translation>load model</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>refresh</translation>
    </message>
    <message>
        <source>验证是否可用</source>
        <translation>Verify availability</translation>
    </message>
    <message>
        <source>默认分离类型:</source>
        <translation>Default separation type:</translation>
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
        <source>默认输出文件格式:</source>
        <translation>Default output file format:</translation>
    </message>
    <message>
        <source>跟随输入</source>
        <translation>follow input</translation>
    </message>
    <message>
        <source>选择保存目录</source>
        <translation>Select save directory</translation>
    </message>
    <message>
        <source>加载失败</source>
        <translation>Failed to load</translation>
    </message>
    <message>
        <source>没有关联对象.
无需加载加载...</source>
        <translation>There are no associated objects.
No need to load load...</translation>
    </message>
    <message>
        <source>正在分离,请在分离结束后再加载模型.</source>
        <translation>A separation is running. Load the models after it has finished.</translation>
    </message>
    <message>
        <source>加载成功</source>
        <translation>loaded successfully</translation>
    </message>
    <message>
        <source>(没有选择模型)</source>
        <translation>(no model chosen)</translation>
    </message>
    <message>
        <source>不可加载模型</source>
        <translation>Cannot load model</translation>
    </message>
    <message>
        <source>可加载模型</source>
        <translation>loadable model</translation>
    </message>
</context>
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
    <name>General_settings_Widgets</name>
    <message>
        <source>恢复默认设置</source>
        <translation>restore default settings</translation>
    </message>
    <message>
        <source>重置成功!请重启软件</source>
        <translation>Reset successful! Please restart the software</translation>
    </message>
    <message>
        <source>重置失败!设置无法写入:</source>
        <translation>Reset failed! The settings could not be written:</translation>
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
    <name>MediaRangeControl</name>
    <message>
        <source>此文件无法预览, 仍可设置时间范围</source>
        <translation>This file cannot be previewed; the time range can still be set</translation>
    </message>
    <message>
        <source>此文件的画面无法预览, 仍可播放声音、设置时间范围</source>
        <translation>This file&apos;s picture cannot be previewed; its sound can still be played and the time range set</translation>
    </message>
</context>
<context>
    <name>OutputFormat</name>
    <message>
        <source>错误!没有输出格式</source>
        <translation>Error! No output format is set</translation>
    </message>
    <message>
        <source>错误!不能写出扩展名为“%1”的文件</source>
        <translation>Error! Files with the extension &quot;%1&quot; cannot be written</translation>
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
    <message>
        <source>错误!输出文件保存失败</source>
        <translation>Error! The output file could not be saved</translation>
    </message>
</context>
<context>
    <name>SR_ESRGAN_ncnn_Strategy</name>
    <message>
        <source>错误!开始时间必须早于结束时间</source>
        <translation>Error! The start time must come before the end time</translation>
    </message>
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
    <message>
        <source>找不到放大程序: %1</source>
        <translation>the upscaler was not found: %1</translation>
    </message>
    <message>
        <source>没有选择模型</source>
        <translation>no model is chosen</translation>
    </message>
    <message>
        <source>模型文件缺失: %1</source>
        <translation>model files are missing: %1</translation>
    </message>
    <message>
        <source>放大程序无法启动: %1</source>
        <translation>the upscaler could not be started: %1</translation>
    </message>
    <message>
        <source>放大程序异常结束</source>
        <translation>the upscaler crashed</translation>
    </message>
    <message>
        <source>放大程序出错退出,代码 %1</source>
        <translation>the upscaler failed with exit code %1</translation>
    </message>
    <message>
        <source>放大程序只输出了 %1 个文件,应为 %2 个</source>
        <translation>the upscaler wrote %1 of %2 files</translation>
    </message>
    <message>
        <source>放大程序没有输出结果</source>
        <translation>the upscaler wrote no result</translation>
    </message>
    <message>
        <source>放大程序在 %1 秒内没有完成</source>
        <translation>the upscaler did not finish within %1 s</translation>
    </message>
    <message>
        <source>放大结果是空文件</source>
        <translation>the result file is empty</translation>
    </message>
    <message>
        <source>放大结果无法读取</source>
        <translation>the upscaled picture cannot be read</translation>
    </message>
    <message>
        <source>放大结果是一片纯色,模型可能已损坏</source>
        <translation>the upscaled picture is one plain colour; the model may be broken</translation>
    </message>
    <message>
        <source>无法把放大结果保存为 %1 格式</source>
        <translation>the upscaled picture cannot be saved as %1</translation>
    </message>
    <message>
        <source>无法在输出文件夹中写入结果: %1</source>
        <translation>the result cannot be written in the output folder: %1</translation>
    </message>
    <message>
        <source>无法从视频中切出画面</source>
        <translation>no frames could be cut from the video</translation>
    </message>
    <message>
        <source>无法把放大的画面合成视频</source>
        <translation>the upscaled frames could not be put together into a video</translation>
    </message>
    <message>
        <source>无法写入临时文件夹: %1</source>
        <translation>the temporary folder cannot be written: %1</translation>
    </message>
    <message>
        <source>临时文件夹所在的磁盘已满: %1</source>
        <translation>the disk of the temporary folder is full: %1</translation>
    </message>
</context>
<context>
    <name>SR_TaskCustomItem</name>
    <message>
        <source>未知状态</source>
        <translation>unknown state</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>read</translation>
    </message>
    <message>
        <source>运行中</source>
        <translation>running</translation>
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
    <name>SR_TaskListUI_main</name>
    <message>
        <source>错误!开始时间必须早于结束时间</source>
        <translation>Error! The start time must come before the end time</translation>
    </message>
    <message>
        <source>将图片或视频文件拖放到这里</source>
        <translation>Drag and drop pictures or video files here</translation>
    </message>
    <message>
        <source>一款通过AI人工智能 对图像进行放大增强,并保持清晰的软件</source>
        <translation>A software that magnifies and enhances images through AI artificial intelligence and keeps them clear</translation>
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
        <source>模型文件没有找到</source>
        <translation>model file not found</translation>
    </message>
    <message>
        <source>错误!模型文件未设置好,不能进行继续.</source>
        <translation>Error! The model file is not set up, and cannot continue.</translation>
    </message>
    <message>
        <source>需要去设置模型文件路径,然后重新添加文件.</source>
        <translation>You need to set the model file path, and then add the file again.</translation>
    </message>
    <message>
        <source>错误!无法写出视频</source>
        <translation>Error! The video cannot be written</translation>
    </message>
</context>
<context>
    <name>SR_VideoOutput</name>
    <message>
        <source>放大后的画面 %1x%2 超出了 .%3 文件能写入的最大尺寸 %4x%4</source>
        <translation>the upscaled picture, %1x%2, is larger than a .%3 file can hold (%4x%4 at most)</translation>
    </message>
    <message>
        <source>放大后的画面 %1x%2 小于 .%3 文件能写入的最小尺寸 %4x%4</source>
        <translation>the upscaled picture, %1x%2, is smaller than a .%3 file can hold (%4x%4 at least)</translation>
    </message>
    <message>
        <source>放大后的画面 %1x%2 是 .%3 文件的编码器不能写入的尺寸</source>
        <translation>the upscaled picture, %1x%2, is a size that the encoder of .%3 files cannot write</translation>
    </message>
</context>
<context>
    <name>TaskWorker</name>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>SR_editQtWidgets</name>
    <message>
        <source>推理模型:</source>
        <translation>model:</translation>
    </message>
    <message>
        <source>模型放大倍数:</source>
        <translation>Model magnification:</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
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
        <source>保存返回列表</source>
        <translation>save return list</translation>
    </message>
</context>
<context>
    <name>SR_settingqtwidgetsclass</name>
    <message>
        <source>超分辨率引擎1</source>
        <translation>Super Resolution Engine 1</translation>
    </message>
    <message>
        <source>没有模型文件可以通过下面自动下载来获取模型文件

推理模型简介:
realesr-animevideov3-x2 — 适用于动漫的图片和视频
realesr-animevideov3-x3 — 适用于动漫的图片和视频
realesr-animevideov3-x4 — 适用于动漫的图片和视频
realesrgan-x4plus-anime — 适用于动漫的图片和视频
realesrgan-x4plus — 适用于正常照片和视频
感谢开源项目: https://github.com/xinntao/Real-ESRGAN 对本引擎提供的帮助和参考</source>
        <translation>No model files can be obtained by automatically downloading the following

Inference Model Introduction:
realesr-animevideov3-x2 — Images and videos for anime
realesr-animevideov3-x3 — Images and videos for anime
realesr-animevideov3-x4 — Images and videos for anime
realesrgan-x4plus-anime — Pictures and videos for anime
realesrgan-x4plus — for normal photos and videos
Thanks to the open source project: https://github.com/xinntao/Real-ESRGAN for the help and reference provided by this engine</translation>
    </message>
    <message>
        <source>自动下载模型</source>
        <translation>Download models automatically</translation>
    </message>
    <message>
        <source>安装教程：下载模型 -&gt; 刷新 -&gt; 加载模型</source>
        <translation>Installation tutorial: download model -&gt; refresh -&gt; load model</translation>
    </message>
    <message>
        <source>手动下载模型</source>
        <translation>Manually download the model</translation>
    </message>
    <message>
        <source>跳转网页下载</source>
        <translation>Jump to the web page to download</translation>
    </message>
    <message>
        <source>使用教程:
1,到网页下载模型.
2,复制模型文件到模型储存位置(文件名称必须为models)
3,选择下载的模型 
4,验证模型是否可用</source>
        <translation>Tutorial:
1, Go to the website to download the model.
2. Copy the model file to the model storage location (the file name must be models)
3, Select the downloaded model
4, Verify that the model is available</translation>
    </message>
    <message>
        <source>模型存储位置：</source>
        <translation>Model storage location:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>choose</translation>
    </message>
    <message>
        <source>显示存储位置</source>
        <translation>show storage location</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;.AppleSystemUIFont&apos;; font-size:13pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;必须放在名称为&lt;span style=&quot; font-weight:700; color:#ff2600;&quot;&gt;models&lt;/span&gt;的文件夹下&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;.AppleSystemUIFont&apos;; font-size:13pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;must be placed under the name &lt;span style=&quot; font-weight:700; color:#ff2600;&quot;&gt;models&lt;/span&gt; under the folder&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>模型设置:</source>
        <translation>Model settings:</translation>
    </message>
    <message>
        <source>默认推理模型:</source>
        <translation>Default inference model:</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>refresh</translation>
    </message>
    <message>
        <source>验证是否可用</source>
        <translation>Verify availability</translation>
    </message>
    <message>
        <source>模型放大倍数:</source>
        <translation>Model magnification:</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>视频默认输出文件格式:</source>
        <translation>Video default output file format:</translation>
    </message>
    <message>
        <source>跟随输入</source>
        <translation>follow input</translation>
    </message>
    <message>
        <source>图片默认输出类型:</source>
        <translation>Image default output type:</translation>
    </message>
    <message>
        <source>提醒</source>
        <translation>remind</translation>
    </message>
    <message>
        <source>选择保存目录</source>
        <translation>Select save directory</translation>
    </message>
    <message>
        <source>可加载模型</source>
        <translation>loadable model</translation>
    </message>
    <message>
        <source>不可加载模型</source>
        <translation>Cannot load model</translation>
    </message>
    <message>
        <source>模型压缩包不存在:</source>
        <translation>The model archive does not exist:</translation>
    </message>
    <message>
        <source>压缩包含有不安全的条目,已拒绝解压:</source>
        <translation>The archive holds an unsafe entry and was not unpacked:</translation>
    </message>
    <message>
        <source>压缩包有密码保护,无法解压:</source>
        <translation>The archive is password-protected and cannot be unpacked:</translation>
    </message>
    <message>
        <source>压缩包有%1个条目,超过%2个的上限,已拒绝解压:</source>
        <translation>The archive holds %1 entries, more than the limit of %2, and was not unpacked:</translation>
    </message>
    <message>
        <source>压缩包解压后共%1字节,超过%2 GiB的上限,已拒绝解压:</source>
        <translation>The archive unpacks to %1 bytes, more than the limit of %2 GiB, and was not unpacked:</translation>
    </message>
    <message>
        <source>解压超时:</source>
        <translation>Unpacking timed out:</translation>
    </message>
    <message>
        <source>磁盘已满,无法解压模型压缩包</source>
        <translation>The disk is full, the model archive cannot be unpacked</translation>
    </message>
    <message>
        <source>磁盘已满:解压模型压缩包需要 %1,剩余 %2</source>
        <translation>The disk is full: unpacking the model archive needs %1, %2 is left</translation>
    </message>
    <message>
        <source>压缩包中没有模型文件(.bin/.param):</source>
        <translation>The archive holds no model files (.bin/.param):</translation>
    </message>
    <message>
        <source>无法把模型文件放入模型文件夹:</source>
        <translation>The model files could not be put into the model folder:</translation>
    </message>
    <message>
        <source>解压失败:</source>
        <translation>Unpacking failed:</translation>
    </message>
    <message>
        <source>解压失败</source>
        <translation>Unpacking failed</translation>
    </message>
</context>
<context>
    <name>SettingSpanelQtWidgetsClassClass</name>
    <message>
        <source>设置</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>通用设置</source>
        <translation>General settings</translation>
    </message>
    <message>
        <source>音乐分离设置</source>
        <translation>Music Separation Settings</translation>
    </message>
    <message>
        <source>超分辨率设置</source>
        <translation>Super Resolution Settings</translation>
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
    <message>
        <source>检查中</source>
        <translation>checking</translation>
    </message>
</context>
<context>
    <name>TaskFiles</name>
    <message>
        <source>错误!输入不是普通文件: %1</source>
        <translation>Error! The input is not a regular file: %1</translation>
    </message>
    <message>
        <source>错误!没有设置输出文件夹</source>
        <translation>Error! No output folder is set</translation>
    </message>
    <message>
        <source>错误!输出文件夹不是完整路径: %1</source>
        <translation>Error! The output folder is not an absolute path: %1</translation>
    </message>
    <message>
        <source>错误!输出文件夹不存在: %1</source>
        <translation>Error! The output folder does not exist: %1</translation>
    </message>
    <message>
        <source>错误!无法访问输出文件夹: %1</source>
        <translation>Error! Cannot access the output folder: %1</translation>
    </message>
    <message>
        <source>错误!输出文件夹不是文件夹: %1</source>
        <translation>Error! The output folder is not a folder: %1</translation>
    </message>
    <message>
        <source>错误!无法写入输出文件夹: %1</source>
        <translation>Error! Cannot write to the output folder: %1</translation>
    </message>
    <message>
        <source>错误!无法写入临时文件夹: %1</source>
        <translation>Error! Cannot write to the temporary folder: %1</translation>
    </message>
    <message>
        <source>错误!无法为输出文件命名: %1</source>
        <translation>Error! Cannot name the output file: %1</translation>
    </message>
    <message>
        <source>输出文件夹所在的磁盘已满: %1</source>
        <translation>the disk of the output folder is full: %1</translation>
    </message>
    <message>
        <source>输出文件夹在处理中被移走或删除: %1</source>
        <translation>the output folder was moved or removed during the run: %1</translation>
    </message>
    <message>
        <source>输出文件夹已不能写入: %1</source>
        <translation>the output folder can no longer be written: %1</translation>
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
</context>
<context>
    <name>TaskPage</name>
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
    <name>TaskOutputFolder</name>
    <message>
        <source>警告</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>输出文件夹不能写入:</source>
        <translation>The output folder cannot be written:</translation>
    </message>
</context>
<context>
    <name>TaskListView</name>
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
