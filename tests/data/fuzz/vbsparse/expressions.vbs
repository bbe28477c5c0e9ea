Option Explicit
Dim a, b
Const c = &HFF
a = 1 + 2 * 3 ^ -1 \ 2 Mod 3 & "x" = "y" Or Not b And c Xor 1 Eqv 0 Imp True
If a Then b = 1 : a = 2 Else b = 3
If a < 2 Then
  b = Null
ElseIf a >= 3 Then
  b = Empty
Else
  Set b = Nothing
End If
