#pragma once
// Page output of the printer sessions and the LPD server. Text mode lays host text out on
// pages (margins, lines per page, characters per line, line spacing, one font); PostScript
// mode passes the bytes to a PostScript queue as they are. The settings round-trip through
// the printer settings record (SaveToStream, LoadFromStream).
//
// Threads: one thread at a time uses a TOrvPrinter. Printers without OwnPrinter share the
// process-wide printer object; its lock keeps two of them from drawing at once, and a second
// document on it is refused while one is open.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/ComponentLink.h"
#include "platform/Filer.h"
#include "printing/PrintDevice.h"
#include "printing/PrinterLayoutXml.h"

namespace orv {

class TOrvProfiles;

class EPrinter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kPrinterAlreadyPrinting = "The printer is alredy printing";
inline constexpr const char* kPrinterWriteError = "There was an error writing to the printer";
inline constexpr const char* kPrinterNotValid = "Printer selected is not valid";
inline constexpr const char* kNoPostScriptPrinter = "There isn\xB4t a PostScript printer";
inline constexpr const char* kPostScriptWriteError = "There was an error writing to PostScript Printer";
inline constexpr const char* kLinesRange = "Lines must be between 0 and ";
inline constexpr const char* kColumnsRange = "Cols must be between 0 and ";

// Starts the job; a device that refuses raises EPrinter, in its own words when it could not
// be set up at all.
void StartPrintJob(PrintDevice& device, const PrintJob& job);

class TOrvPrinter {
public:
    static constexpr int kVersion = 4;                 // settings record written
    static constexpr std::size_t kDeviceNameSize = 256; // the record's NUL-padded name field

    TOrvPrinter();
    virtual ~TOrvPrinter();
    TOrvPrinter(const TOrvPrinter&) = delete;
    TOrvPrinter& operator=(const TOrvPrinter&) = delete;

    void BeginDoc();
    // count 0 does nothing; text mode lays the bytes out, PostScript mode passes them on.
    virtual void Write(std::span<const std::uint8_t> bytes);
    void NewPage();
    // Nothing unless this printer has a document open. A job the printer did not take
    // raises kPrinterWriteError.
    void EndDoc();
    // Nothing unless this printer has a document open. The document is dropped, not
    // printed: its job aborted and a file begun in OutputFolder removed, so LastOutputFile
    // names the document before it again.
    void AbortDoc();

    int Mode() const { return m_mode; }
    void SetMode(int mode);
    bool OwnPrinter() const { return m_own; }
    void SetOwnPrinter(bool own);
    // The private object with OwnPrinter, else the process-wide one. Callers set the job
    // title on it before BeginDoc.
    PrintDevice& PrinterObject() { return *m_device; }
    const std::string& PrinterName() const { return m_printerName; }
    void SetPrinterName(const std::string& name);

    const PrintFont& Font() const { return m_font; }
    void SetFont(const PrintFont& font);
    int Orientation();
    void SetOrientation(int orientation);
    int Lines() const { return m_lines; }
    // EPrinter kLinesRange and the limit when lines is outside 0..MaxLines.
    void SetLines(int lines);
    int Columns() const { return m_columns; }
    void SetColumns(int columns);
    int MaxLines() const { return m_maxLines; }
    int MaxColumns() const { return m_maxColumns; }
    int LineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(int spacing);
    int CharWidth() const { return m_charWidth; }
    int CharHeight() const { return m_charHeight; }

    double MarginLeft() const { return m_marginLeft; }
    void SetMarginLeft(double cm);
    double MarginRight() const { return m_marginRight; }
    void SetMarginRight(double cm);
    double MarginTop() const { return m_marginTop; }
    void SetMarginTop(double cm);
    double MarginBottom() const { return m_marginBottom; }
    void SetMarginBottom(double cm);

    const std::string& Id() const { return m_id; }
    void SetId(std::string id) { m_id = std::move(id); }
    const std::string& SubKey() const { return m_subKey; }
    // Where SaveLayoutToProfile stores; a link that clears itself when the store goes.
    TOrvProfiles* OrvProfiles() const;
    void SetOrvProfiles(TOrvProfiles* profiles);

    // Applies a PrinterLayout element: missing or unreadable attributes give their
    // defaults, and Lines and Columns are taken as they stand, above the limits too.
    // EPrinter when the margins cannot change because a document is open.
    void LoadLayout(const printer_xml::TXMLPrinterLayoutType& layout);
    // A new layout document named name holding the current settings.
    printer_xml::TXMLPrinterLayoutType SaveLayout(const std::string& name);
    // SaveLayout's element as one line of XML, without the declaration.
    std::string LayoutToXML(const std::string& name);
    // Parses text (with or without the XML declaration) and loads its root as a layout;
    // EXmlBindingError when it is no layout.
    void LoadLayoutFromXML(std::string_view text);
    // Stores the settings as name in section SubKey of OrvProfiles: the layout element in
    // an XML store (replacing the one with its Id, else its Name; the store's Save writes
    // the file), the settings record in a compound-file store. EOrvException "Property
    // OrvProfiles is empty!" without a store; a store that refuses raises its own error.
    void SaveLayoutToProfile(const std::string& name);

    // Not empty: every document becomes a new file there (PDF in text mode, the bytes as
    // sent in PostScript mode) instead of going to the printer.
    const std::string& OutputFolder() const { return m_outputFolder; }
    void SetOutputFolder(std::string folder);
    // Where the last document went; empty before the first.
    const std::string& LastOutputFile() const { return m_lastOutputFile; }

    // Whether the selected queue takes PostScript.
    bool IsPostScript();
    void WritePostScript(std::span<const std::uint8_t> bytes);

    // Appends the version 4 record.
    void SaveToStream(std::vector<std::uint8_t>& stream);
    // Reads a record of version 1 to 4 from the start of stream; never raises: a failure
    // ends the reading and what was applied stays. Gives the bytes read.
    std::size_t LoadFromStream(std::span<const std::uint8_t> stream);
    // As LoadFromStream, but a record that cannot be read whole raises the reader's error
    // (what was applied before stays; the caller restores it).
    void LoadFromStreamChecked(std::span<const std::uint8_t> stream);

    void RecalcCharSize();
    void RecalcLimits();

protected:
    void WriteText(std::span<const std::uint8_t> bytes);
    void LayoutText(std::span<const std::uint8_t> bytes);
    void PrintRun(std::span<const std::uint8_t> run);
    void NewLine();
    void CarriageReturn();
    void Tab();

private:
    using Guard = std::scoped_lock<std::recursive_mutex>;

    int ToDeviceX(double cm);
    int ToDeviceY(double cm);
    bool PrinterInstalled();
    bool HasPage();
    void CheckNotPrinting();
    void SetMargin(double& margin, double cm);
    void OpenPage();
    void PageNewPage();
    // Creates a new file in OutputFolder, never over an existing one; gives its path and
    // an open descriptor.
    std::pair<std::string, int> NewOutputFile(const char* extension);
    // The open document goes to path: it becomes LastOutputFile.
    void TakeOutputFile(const std::string& path);
    void LoadRecord(FilerReader& reader);
    void CloseRawFile(bool& failed);

    std::shared_ptr<PrintDevice> m_device;
    bool m_own = false;
    int m_mode = 0;
    std::string m_printerName;
    PrintFont m_font;
    int m_cachedOrientation = 1;
    int m_lines = 0;
    int m_columns = 0;
    int m_maxLines = 0;
    int m_maxColumns = 0;
    int m_lineSpacing = 2;
    int m_charWidth = 0;
    int m_charHeight = 0;
    double m_marginLeft = 0;
    double m_marginRight = 0;
    double m_marginTop = 0;
    double m_marginBottom = 0;
    std::string m_id;
    std::string m_subKey = "PrinterLayouts";
    ComponentLink<TOrvProfiles> m_profiles;
    bool m_rangeChecks = true;  // off while a layout loads: a layout's lines stand as written
    std::string m_outputFolder;
    std::string m_lastOutputFile;

    // The open document, when this printer began it.
    bool m_docOpen = false;
    std::string m_docFile;         // its file in OutputFolder, if it has one
    std::string m_fileBeforeDoc;   // LastOutputFile before it
    int m_rawFile = -1;  // PostScript document going to OutputFolder
    bool m_rawFileFailed = false;
    int m_x = 0;
    int m_y = 0;
    int m_rightLimit = 0;
    int m_bottomLimit = 0;
    int m_lineHeight = 0;
    int m_line = 1;
    bool m_pageHasText = false;
};

}  // namespace orv
