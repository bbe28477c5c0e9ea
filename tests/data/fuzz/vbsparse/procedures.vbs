Option Explicit
Dim a(3), m(1, 2), r
Private p
Public Function Fact(ByVal n)
    If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)
End Function
Sub Swap(ByRef x, y)
    Dim t
    t = x : x = y : y = t
    Exit Sub
End Sub
ReDim Preserve a(5)
Erase m
Select Case Fact(3)
Case 1, 2
    r = "low"
Case Else
    r = "high"
End Select
For Each p In Array(1, "b", Null)
    If IsNull(p) Then Exit For
Next
On Error Resume Next
Err.Raise 1000, "src", "text"
On Error GoTo 0
Call Swap(a(0), r)
