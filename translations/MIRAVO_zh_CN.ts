<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MediaRangeControl</name>
    <message>
        <source>此文件无法预览, 仍可设置时间范围</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>此文件的画面无法预览, 仍可播放声音、设置时间范围</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
