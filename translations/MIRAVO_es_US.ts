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
