#pragma once
// The property grid's window: the rows of a TPropertyGrid as a two-column tree (name, value)
// under bold category rows, each row edited in place by one of three editors that appear by
// themselves on the selected row: a text editor for numbers and texts, a list editor, and a
// colour editor with a swatch and a colour dialog. Every edit goes through
// TPropertyGrid::SetFieldText, so the checks and the owner's change handler decide.
//
// Texts are Latin-1, as the templates' are. The editors live as long as the grid.
// Threads: the GUI thread only.
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "templates/PropertyGrid.h"

class QToolButton;

namespace orv {

class TVirtualPropertyTree;

// The text editor: Tab and Enter commit, Escape cancels (and goes no further), Up and Down
// move the caret as Left and Right do. Losing the focus while armed commits; a commit
// disarms it while it runs, so the focus it moves (or a warning box takes) commits nothing twice.
class TVTPropertyEdit final : public QLineEdit {
public:
    TVTPropertyEdit(TVirtualPropertyTree& tree, QWidget* parent);

    // The row edited (-1: none) and the text shown.
    void SetRow(int row, const QString& text);
    int Row() const { return m_row; }
    bool Armed() const { return m_armed; }

    void Commit();
    void Cancel();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowRowText();

    TVirtualPropertyTree& m_tree;
    int m_row = -1;
    bool m_armed = true;
};

// The list editor: choosing an entry other than the shown one hands it to the grid; the
// editor then shows the row's text again.
class TVTPropertyCombo final : public QComboBox {
public:
    TVTPropertyCombo(TVirtualPropertyTree& tree, QWidget* parent);

    void SetRow(int row, const std::vector<std::string>& items, const std::string& text);
    int Row() const { return m_row; }
    void ShowRowText();

private:
    void Chosen(int index);

    TVirtualPropertyTree& m_tree;
    int m_row = -1;
};

// The colour editor: a swatch, the colour as "r, g, b" in a read-only text editor, and a
// button that opens a colour dialog; the colour chosen commits through the text editor.
class TVTPropertyColor final : public QWidget {
public:
    TVTPropertyColor(TVirtualPropertyTree& tree, QWidget* parent);

    void SetRow(int row, const QString& text, int color);
    int Color() const { return m_color; }
    TVTPropertyEdit& Edit() const { return *m_edit; }
    QToolButton& Button() const { return *m_button; }
    // Asks for a colour starting at the given one; none when cancelled. A QColorDialog unless
    // replaced (tests answer without a dialog).
    std::function<std::optional<QColor>(const QColor&)> PickColor;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Choose();

    TVTPropertyEdit* m_edit = nullptr;
    QToolButton* m_button = nullptr;
    int m_color = 0;
};

class TVirtualPropertyTree final : public QTreeWidget {
public:
    static constexpr int kGutter = 15;      // the strip left of the names, the categories' buttons in it
    static constexpr int kRowHeight = 16;
    static constexpr QRgb kGridLine = 0xC0C0C0;  // silver

    explicit TVirtualPropertyTree(QWidget* parent = nullptr);
    ~TVirtualPropertyTree() override;

    // The rows: the owner fills Fields and calls Rebuild, and sets OnFieldChange.
    TPropertyGrid& Grid() { return m_grid; }
    void Rebuild() { m_grid.Rebuild(); }

    // Checks and stores a typed text for a row (TPropertyGrid::SetFieldText).
    bool SetFieldText(int row, const std::string& text);

    // The item showing a row, or null.
    QTreeWidgetItem* ItemOfRow(int row) const;
    // The row an item shows; -1 for a category.
    static int RowOf(const QTreeWidgetItem* item);

    TVTPropertyEdit& TextEditor() const { return *m_edit; }
    TVTPropertyCombo& ListEditor() const { return *m_combo; }
    TVTPropertyColor& ColorEditor() const { return *m_color; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // The delegate paints the gutter and the categories' buttons; the style draws no branches.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void Rebuilt();
    void RowChanged(int row);
    void ShowEditor();
    void HideEditors();
    void PlaceEditors();

    TPropertyGrid m_grid;
    TVTPropertyEdit* m_edit = nullptr;
    TVTPropertyCombo* m_combo = nullptr;
    TVTPropertyColor* m_color = nullptr;
    std::vector<QTreeWidgetItem*> m_rowItems;
};

}  // namespace orv
