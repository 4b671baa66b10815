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
        <translation>Can’t reach the sound server. Check the input</translation>
    </message>
    <message>
        <source>macOS blocks typing there. The text is in History</source>
        <translation>The desktop blocks typing there. The text is in History</translation>
    </message>
    <!-- Onboarding: welcome, microphone and accessibility pages. -->
    <!-- Keys that also carry a wording of their own elsewhere keep theirs here. -->
    <message>
        <source>Open Settings</source>
        <translation>Open Settings</translation>
    </message>
    <message>
        <source>Turn on Brisselwand</source>
        <translation>Turn on Brisselwand</translation>
    </message>
    <message>
        <source>No restart needed</source>
        <translation>No restart needed</translation>
    </message>
    <message>
        <source>Press a shortcut in any app, say it, and the words land where your cursor is. Everything happens on this Mac.</source>
        <translation>Press a shortcut in any app, say it, and the words land where your cursor is. Everything happens on this computer.</translation>
    </message>
    <message>
        <source>Your voice never leaves the Mac</source>
        <translation>Your voice never leaves this computer</translation>
    </message>
    <message>
        <source>macOS remembers “Don’t Allow”.</source>
        <translation>No sound server answers.</translation>
    </message>
    <message>
        <source>It can only be turned back on in System Settings. This screen notices the change on its own.</source>
        <translation>Recording goes through the sound server, PipeWire or PulseAudio. Start it, or check the sound settings. This screen notices the change on its own.</translation>
    </message>
    <message>
        <source>Open Privacy &amp; Security</source>
        <translation>Open the sound settings</translation>
    </message>
    <message>
        <source>System Settings → Microphone</source>
        <translation>Settings → Sound</translation>
    </message>
    <message>
        <source>Turn on Brisselwand</source>
        <comment>microphone</comment>
        <translation>Start the sound server</translation>
    </message>
    <message>
        <source>The switch next to the app</source>
        <translation>PipeWire or PulseAudio, for your user</translation>
    </message>
    <message>
        <source>Built-in, AirPods or USB</source>
        <translation>Built-in, Bluetooth or USB</translation>
    </message>
    <message>
        <source>Microphone is allowed</source>
        <translation>Microphone is ready: the sound server answers</translation>
    </message>
    <message>
        <source>Only ⌘V, nothing else.</source>
        <translation>Only Ctrl+V, nothing else.</translation>
    </message>
    <message>
        <source>To put text into other apps, Brisselwand presses ⌘V for you. macOS calls this Accessibility access.</source>
        <translation>To put text into other apps, Brisselwand presses Ctrl+V for you. That takes an X11 session whose X server offers XTest.</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <comment>accessibility</comment>
        <translation>Log out</translation>
    </message>
    <message>
        <source>The right page opens on its own</source>
        <translation>Typing needs an X11 session</translation>
    </message>
    <message>
        <source>Turn on Brisselwand</source>
        <comment>accessibility</comment>
        <translation>Log in with X11</translation>
    </message>
    <message>
        <source>No restart needed</source>
        <comment>accessibility</comment>
        <translation>Pick it at the login screen, such as “GNOME on Xorg”</translation>
    </message>
    <message>
        <source>Pasting is allowed</source>
        <translation>Pasting works in this X11 session</translation>
    </message>
    <message>
        <source>Waiting for the switch…</source>
        <translation>Waiting for an X11 session with XTest…</translation>
    </message>
    <message>
        <source>Needs a reset</source>
        <translation>Needs X11</translation>
    </message>
    <message>
        <source>The switch is on.</source>
        <translation>It pasted before.</translation>
    </message>
    <message>
        <source>But for an old copy.</source>
        <translation>Not in this session.</translation>
    </message>
    <message>
        <source>After an update macOS still trusts the previous build. Add the app again and pasting works.</source>
        <translation>An earlier session had X11 with XTest; this one has not. Log in with X11 and pasting works again.</translation>
    </message>
    <message>
        <source>old copy</source>
        <translation>no XTest</translation>
    </message>
    <message>
        <source>Select Brisselwand, press −</source>
        <translation>Log out</translation>
    </message>
    <message>
        <source>Removes the old copy</source>
        <translation>This session cannot take typed keys</translation>
    </message>
    <message>
        <source>Press +, pick it in Applications</source>
        <translation>Log in with X11</translation>
    </message>
    <message>
        <source>Adds the current one</source>
        <translation>Pick it at the login screen, such as “GNOME on Xorg”</translation>
    </message>
    <!-- The install screen: running from a download, installing for this user. -->
    <message>
        <source>Move it to Applications.</source>
        <translation>Install it for this user.</translation>
    </message>
    <message>
        <source>Permissions stick there.</source>
        <translation>Launchers find it there.</translation>
    </message>
    <message>
        <source>Brisselwand is running from the disk image. macOS forgets microphone and typing access for apps opened from there.</source>
        <translation>Brisselwand is running from a download folder. Installed for this user, it stays in place and your launcher finds it.</translation>
    </message>
    <message>
        <source>Disk image</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Applications</source>
        <translation>Programs</translation>
    </message>
    <message>
        <source>We move the app, then open it again. Takes a second.</source>
        <translation>We copy the app, then open it again. Takes a second.</translation>
    </message>
    <message>
        <source>Move and relaunch</source>
        <translation>Install and relaunch</translation>
    </message>
    <!-- Settings -->
    <message numerus="yes">
        <source>%@ dictations stored</source>
        <translation>
            <numerusform>%@ dictation stored</numerusform>
            <numerusform>%@ dictations stored</numerusform>
        </translation>
    </message>
    <message>
        <source>Follows macOS</source>
        <translation>Follows the system</translation>
    </message>
    <message>
        <source>Last 100, only on this Mac</source>
        <translation>Last 100, only on this computer</translation>
    </message>
    <message>
        <source>Every model runs on this Mac. Only the active one stays in memory.</source>
        <translation>Every model runs on this computer. Only the active one stays in memory.</translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation>Show in Files</translation>
    </message>
    <message>
        <source>To press ⌘V for you in other apps</source>
        <translation>To press Ctrl+V for you in other apps</translation>
    </message>
    <message>
        <source>Since the last update macOS still trusts the old copy of the app. Fix walks you through it in three steps.</source>
        <translation>Typing into other apps worked before and does not in this session. Fix walks you through it.</translation>
    </message>
    <message>
        <source>Local dictation for macOS.</source>
        <translation>Local dictation for the Linux desktop.</translation>
    </message>
    <message>
        <source>No account, no analytics. Audio and text stay on this Mac.</source>
        <translation>No account, no analytics. Audio and text stay on this computer.</translation>
    </message>
    <!-- End of settings -->
    <!-- The model, shortcut and practice steps of the onboarding. -->
    <message>
        <source>on this Mac</source>
        <translation>on this computer</translation>
    </message>
    <message>
        <source>Picked for this Mac with %@ of memory. You can switch any time in Settings.</source>
        <translation>Picked for this computer with %@ of memory. You can switch any time in Settings.</translation>
    </message>
    <message>
        <source>Setting up for this Mac…</source>
        <translation>Setting up for this computer…</translation>
    </message>
    <message>
        <source>macOS compiles the model for this Mac once — up to two minutes. Go on with setup meanwhile.</source>
        <translation>The model is set up for this computer once — up to two minutes. Go on with setup meanwhile.</translation>
    </message>
    <message>
        <source>Macintosh HD</source>
        <translation>this computer</translation>
    </message>
    <message>
        <source>fn</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Setting the model up for this Mac…</source>
        <translation>Setting the model up for this computer…</translation>
    </message>
    <message>
        <source>It lives in the menu bar</source>
        <translation>It lives in the tray</translation>
    </message>
    <!-- Tray popup -->
    <message>
        <source>Turn on Brisselwand in System Settings → Microphone.</source>
        <translation>Brisselwand can’t reach the sound server. Check the input in Settings → Sound.</translation>
    </message>
    <message>
        <source>Allow Accessibility so Brisselwand can press ⌘V. Until then every dictation is copied.</source>
        <translation>This session doesn’t let Brisselwand press Ctrl+V. Until then every dictation is copied.</translation>
    </message>
    <message>
        <source>Accessibility needs a reset after the update. Until then every dictation is copied — press ⌘V.</source>
        <translation>This session no longer lets Brisselwand type. Until then every dictation is copied — press Ctrl+V.</translation>
    </message>
    <message>
        <source>⌘,</source>
        <translation>Ctrl+,</translation>
    </message>
    <message>
        <source>⌘Q</source>
        <translation>Ctrl+Q</translation>
    </message>
</context>
</TS>
