<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="th_TH">
<context>
    <name>gaWindow</name>
    <message>
        <source>LAB_CANCEL</source>
        <translation>ยกเลิก</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>ตกลง</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>ส่งข้อมูลการใช้งานแบบไม่ระบุตัวตนเพื่อช่วยปรับปรุง Lumiscope หรือไม่</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>นโยบายความเป็นส่วนตัว</translation>
    </message>
</context>
<context>
    <name>uninstallWindow</name>
    <message>
        <source>LAB_MSG_TYPE_COMPLETE_UNINSTALL</source>
        <translation>ต้องการลบ Lumiscope ออกจากคอมพิวเตอร์เครื่องนี้ทั้งหมดหรือไม่</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>ตกลง</translation>
    </message>
    <message>
        <source>LAB_CANCEL</source>
        <translation>ยกเลิก</translation>
    </message>
</context>
</TS>
