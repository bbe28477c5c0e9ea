// Signs on to the demo host and stops at its main menu:
//   tools/run --script [FILE]   or   runscript signon.js 127.0.0.1:PORT
if (Telnet.ScreenRow(1).indexOf("Sign On") < 0) throw new Error("not the sign-on screen");
OrvSync.SendKeys("joe{TAB}demo{ENTER}");
if (!OrvSync.WaitFor("Main Menu", 10000)) throw new Error("no menu after signing on");
