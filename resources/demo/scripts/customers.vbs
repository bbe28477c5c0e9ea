' Lists the customers of the first two pages of the demo host's customer list:
'   tools/run --script resources/demo/scripts/customers.vbs
'   or   runscript customers.vbs 127.0.0.1:PORT
' Signs on, opens the list, reads each page's customer numbers and names into arrays, then
' shows each customer in a message box (one line of runscript's output each). A member that
' fails (a field the screen does not have) is caught by On Error Resume Next.
Option Explicit
Const WaitMs = 10000
Const FirstRow = 9, RowsPerPage = 10

Dim numbers(), names()

' Stops the script with its own error when a screen does not come in time.
Sub Expect(text)
    If Not OrvSync.WaitFor(text, WaitMs) Then
        Err.Raise vbObjectError + 1, "customers.vbs", "No screen with '" & text & "' came"
    End If
End Sub

' Adds the customers this page shows; a row without a number ends the page.
Sub ReadPage()
    Dim row, text, number
    For row = FirstRow To FirstRow + RowsPerPage - 1
        text = Telnet.ScreenRow(row)
        number = Trim(Mid(text, 7, 5))
        If Not IsNumeric(number) Then Exit Sub
        Append numbers, CLng(number)
        Append names, Trim(Mid(text, 14, 20))
    Next
End Sub

Sub Append(list, value)
    ReDim Preserve list(UBound(list) + 1)
    list(UBound(list)) = value
End Sub

Function Describe(i)
    Describe = numbers(i) & "  " & names(i)
End Function

ReDim numbers(-1)
ReDim names(-1)

Expect "Sign On"
OrvSync.SendKeys "joe{TAB}demo{ENTER}"
Expect "Main Menu"
OrvSync.SendKeys "1{ENTER}"
' The list's own prompt: a wait matches text in any case, and the menu offers "Customer records".
Expect "Position to name"
ReadPage
OrvSync.SendKeys "{PF8}"
Expect numbers(UBound(numbers)) + 1
ReadPage

' The list has no field of that name: the member fails and the script goes on.
Dim missing
On Error Resume Next
missing = Telnet.HostFields("Comment").Data
If Err.Number <> 0 Then MsgBox "No field 'Comment': " & Err.Description
On Error GoTo 0

Dim i, summary
For i = 0 To UBound(numbers)
    MsgBox Describe(i)
Next
summary = UBound(numbers) + 1 & " customers, " & numbers(0) & " to " & numbers(UBound(numbers))
MsgBox summary
