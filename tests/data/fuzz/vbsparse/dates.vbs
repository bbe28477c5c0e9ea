d = #1/31/2026 10:30 PM# + 1.5
e = DateAdd("m", 13, d) - #2026-01-31#
f = DateDiff("ww", d, #31 Jan 2027#, vbMonday) & DatePart("ww", d, 2, vbFirstFourDays)
g = DateSerial(2026, 14, -3) & TimeSerial(-1, 90, 0) & FormatDateTime(d, vbLongDate)
h = FormatNumber(-1234.5678, 3, vbFalse, vbTrue, vbTrue) & FormatCurrency(CCur("0.1") * 3) & FormatPercent(CSng(0.125))
x = Rnd(-1) : Randomize 7 : y = Rnd & Escape(Unescape("%u20AC%41")) & AscW(ChrW(-2))
