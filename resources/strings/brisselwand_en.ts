<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<!-- Linux wording for the texts that name something only macOS has; every other text shows as written. -->
<context>
    <name>Brisselwand</name>
    <message>
        <source>Right ⌥ Option</source>
        <translation>Right Alt</translation>
    </message>
    <message>
        <source>Right ⌘ Command</source>
        <translation>Right Ctrl</translation>
    </message>
    <message>
        <source>Fn</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Copied — press ⌘V</source>
        <translation>Copied — press Ctrl+V</translation>
    </message>
    <message>
        <source>⌘</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <source>⌥</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>⌃</source>
        <translation>Super</translation>
    </message>
    <message>
        <source>⇧</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>Turn on Brisselwand in System Settings</source>
        <translation>Turn on Brisselwand in Settings</translation>
    </message>
    <message>
        <source>macOS blocks typing there. The text is in History</source>
        <translation>The desktop blocks typing there. The text is in History</translation>
    </message>
</context>
</TS>
