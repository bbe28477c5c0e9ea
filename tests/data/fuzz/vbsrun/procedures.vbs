Function Total(list)
    Dim item
    For Each item In list
        Total = Total + item
    Next
End Function
Sub Grow(arr, n)
    ReDim Preserve arr(UBound(arr) + n)
End Sub
ReDim v(2)
v(0) = 1 : v(1) = 2 : v(2) = 3
Grow v, 2
t = Total(v)
Dim m(1, 1)
m(1, 1) = Obj.HostFields("A").Data
Select Case t
Case 6
    s = Join(Split("a,b,c", ","), ";")
Case Else
    s = Mid(Replace("x-y", "-", "+"), 2)
End Select
On Error Resume Next
Obj.Fail
n = Err.Number & Err.Description
Err.Clear
x = CInt("40000") + Hex(-1) + Round(2.5) + InStr(2, "abc", "c")
On Error GoTo 0
MsgBox TypeName(v) & VarType(m) & Len(s)
