<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Plovik</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>采样率</source>
        <translation>Sample Rate</translation>
    </message>
    <message>
        <source>硬件输入</source>
        <translation>Hardware Input</translation>
    </message>
    <message>
        <source>硬件输出</source>
        <translation>Hardware Output</translation>
    </message>
    <message>
        <source>软件播放</source>
        <translation>Software Playback</translation>
    </message>
    <message>
        <source>混音录制</source>
        <translation>Mix Recording</translation>
    </message>
    <message>
        <source>固件</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial No.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>导入的文件设备与当前设备型号不符！</source>
        <translation>The imported file belongs to a different device model!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>当前设备未连接，请连接设备后使用！</source>
        <translation>No device connected. Please connect the device to use it!</translation>
    </message>
    <message>
        <source>初始化中...</source>
        <translation>Initializing...</translation>
    </message>
    <message>
        <source>OTG VARO:已连接</source>
        <translation>OTG VARO:Connected</translation>
    </message>
    <message>
        <source>OTG VARO:未连接</source>
        <translation>OTG VARO:Not connected</translation>
    </message>
</context>
</TS>
