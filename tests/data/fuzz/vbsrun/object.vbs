Set Obj.TelnetControl = Obj
Obj.SendKeys "x@E"
b = Obj.WaitFor("READY", 5000)
n = Obj.HostFields("A").Data
For i = 1 To n
  t = t + i
Next
Obj.Data = t
x = Obj + 1
If Obj.TelnetControl Is Obj Then Obj.Fail
