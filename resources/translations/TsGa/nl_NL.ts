<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>gaWindow</name>
    <message>
        <source>LAB_CANCEL</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Anonieme gebruiksgegevens verzenden om Lumiscope te helpen verbeteren?</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Privacyverklaring</translation>
    </message>
</context>
<context>
    <name>uninstallWindow</name>
    <message>
        <source>LAB_MSG_TYPE_COMPLETE_UNINSTALL</source>
        <translation>Lumiscope volledig van deze computer verwijderen?</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_CANCEL</source>
        <translation>Annuleren</translation>
    </message>
</context>
</TS>
