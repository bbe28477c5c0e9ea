Class Node
  Public Other, Name
  Private m_items()
  Sub Class_Initialize : ReDim m_items(1) : End Sub
  Sub Class_Terminate : n = n + 1 : Set Other = Nothing : End Sub
  Public Default Property Get Item(i) : Item = m_items(i) : End Property
  Public Property Let Item(i, v) : m_items(i) = v : End Property
  Public Function Self() : Set Self = Me : End Function
End Class
Set a = New Node
Set b = New Node
Set a.Other = b
Set b.Other = a
a(0) = "x" & b.Self.Name
With a.Other
  .Name = "y"
  Set .Other = New Node
End With
Set a = Nothing
Execute "c = 1 : ExecuteGlobal ""d = c + 1"""
e = Eval("d * 2")
Set f = GetRef("Twice")
Function Twice(v) : Twice = v * 2 : End Function
g = f(e) & -3^2 & &hffff&
s = ""
For i = 1 To 10 : s = s & i : Next
