Do While i < 3
  i = i + 1
  If i = 2 Then Exit Do
Loop Until i > 9
While j < 2 : j = j + 1 : Wend
For k = 10 To 1 Step -2
  s = s & k & _
    ","
  If k = 4 Then Exit For
Next k
