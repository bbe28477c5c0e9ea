' Reports on the customers of the first two pages of the demo host's customer list:
'   tools/run --script resources/demo/scripts/report.vbs
'   or   runscript report.vbs 127.0.0.1:PORT
' Signs on, opens the list, takes each row apart with a regular expression, keeps each
' customer as an object of the class Customer in a dictionary by number, and shows (one
' message box, one line of runscript's output, each) the total and average balance, the
' customers who owe 1,000 or more, and the day their statements fall due.
Option Explicit
Const WaitMs = 10000
Const FirstRow = 9, RowsPerPage = 10
Const StatementDate = #1/31/2026#

Class Customer
    Public Number, Name, City
    Private m_balance

    Public Property Let Balance(text)
        ' Currency adds up to the cent.
        m_balance = CCur(Replace(text, ",", ""))
    End Property

    Public Property Get Balance()
        Balance = m_balance
    End Property

    Public Property Get Owes()
        Owes = m_balance >= 1000
    End Property

    Public Default Function Describe()
        Describe = Number & "  " & Name & " (" & City & ")"
    End Function
End Class

Dim customers, rowPattern, last
Set customers = CreateObject("Scripting.Dictionary")
' A row: the number, the name, the city and the balance, two blanks or more between them.
Set rowPattern = CreateObject("VBScript.RegExp")
rowPattern.Pattern = "(\d{5})  (\S.*?)\s{2,}(\S.*?)\s{2,}([\d,]+\.\d\d)"

' Stops the script with its own error when a screen does not come in time.
Sub Expect(text)
    If Not OrvSync.WaitFor(text, WaitMs) Then
        Err.Raise vbObjectError + 1, "report.vbs", "No screen with '" & text & "' came"
    End If
End Sub

' Keeps the customers this page shows; a row that is no customer ends the page.
Sub ReadPage()
    Dim row, found, parts, one
    For row = FirstRow To FirstRow + RowsPerPage - 1
        Set found = rowPattern.Execute(Telnet.ScreenRow(row))
        If found.Count = 0 Then Exit Sub
        Set parts = found(0).SubMatches
        Set one = New Customer
        With one
            .Number = CLng(parts(0))
            .Name = parts(1)
            .City = parts(2)
            .Balance = parts(3)
            last = .Number
        End With
        customers.Add last, one
    Next
End Sub

Function Amount(value)
    Amount = FormatNumber(value, 2, vbTrue, vbFalse, vbTrue)
End Function

Expect "Sign On"
OrvSync.SendKeys "joe{TAB}demo{ENTER}"
Expect "Main Menu"
OrvSync.SendKeys "1{ENTER}"
Expect "Position to name"
ReadPage
OrvSync.SendKeys "{PF8}"
Expect last + 1
ReadPage

Dim number, total
total = CCur(0)
For Each number In customers
    total = total + customers(number).Balance
Next
MsgBox "Report of " & FormatDateTime(StatementDate, vbShortDate) & ": " & customers.Count & " customers"
MsgBox "Total balance " & Amount(total) & ", average " & Amount(total / customers.Count)
For Each number In customers
    If customers(number).Owes Then MsgBox customers(number) & "  " & Amount(customers(number).Balance)
Next
MsgBox "Statements due " & FormatDateTime(DateAdd("d", 30, StatementDate), vbLongDate)
