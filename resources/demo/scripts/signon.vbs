' Signs on to the demo host and opens its customer list:
'   tools/run --script [FILE]   or   runscript signon.vbs 127.0.0.1:PORT
' Each step waits for the screen it expects; a screen that does not come stops the script
' there, and runscript shows where it stopped.
Option Explicit
Const WaitMs = 10000

If OrvSync.WaitFor("Sign On", WaitMs) Then
    OrvSync.SendKeys "joe{TAB}demo{ENTER}"
    If OrvSync.WaitFor("Main Menu", WaitMs) Then
        ' The menu's command line takes the option.
        OrvSync.SendKeys "1{ENTER}"
        ' A wait matches text in any case, and the menu itself offers "Customer records":
        ' the list is known by its own prompt.
        OrvSync.WaitFor "Position to name", WaitMs
    End If
End If
