<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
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
</TS>
