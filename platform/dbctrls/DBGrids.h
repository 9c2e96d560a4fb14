#pragma once
// The data grid: rows of a data source's data set, one column per field, fetched as it scrolls.
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>

#include "db/DB.h"
#include "dbctrls/DBTypes.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

namespace dbctrls {

class TDBGrid;

// One column of a grid, bound to a field by name. Without a caption of its own its heading is
// the field's name as the data set reports it (also while the data set is closed).
class TColumn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
public:
    explicit TColumn(TDBGrid* grid);

    TDBGrid* Grid() const;
    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);
    // -1 until set: the width follows the field's display width.
    int Width() const { return m_width; }
    void setWidth(int width);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    QString TitleCaption() const { return m_caption; }
    void setTitleCaption(const QString& caption);
    // The field of the open data set, nullptr when closed or when it has none of that name.
    db::TField* Field() const;
    // Position among the grid's columns.
    int Index() const;

private:
    friend class TDBGrid;
    QString m_fieldName;
    QString m_caption;
    int m_width = -1;
    bool m_visible = true;
};

using TDBGridClickEvent = std::function<void(TColumn* Column)>;

// The grid. Its columns come from the form definition (Columns), else from the data set's fields.
// A closed or empty data set shows the title row and one empty row. The in-place editor opens on
// the current cell (a click on it, F2, a key) and takes no input when the data set cannot be
// changed; rows are never inserted or deleted through the grid. The cell-click event comes when
// the left button is released over a data cell that was not the current cell, after the clicked
// row became the data set's current row; not for the headings, the indicator or keyboard moves.
class TDBGrid : public QTableView, public vcl::TControl {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    Q_PROPERTY(db::TDataSource* DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(dbctrls::TDBGridOptions Options READ Options WRITE setOptions)
    Q_PROPERTY(vcl::TFont* TitleFont READ TitleFont)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    Q_INVOKABLE explicit TDBGrid(QObject* owner);
    ~TDBGrid() override;

    db::TDataSource* DataSource() const;
    void setDataSource(db::TDataSource* source);
    TDBGridOptions Options() const { return m_options; }
    void setOptions(TDBGridOptions options);
    vcl::TFont* TitleFont() const { return m_titleFont; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Text height and lines.
    int DefaultRowHeight() const;

    // The columns shown: the form's, else one per field of the data set.
    int ColumnCount() const { return int(m_shown.size()); }
    TColumn* Columns(int index) const { return m_shown.value(index); }
    TColumn* AddColumn();  // a column of the form's own
    // The heading of a column as drawn.
    QString ColumnTitle(int index) const;
    // The data set's current row as the grid's row, -1 when none.
    int CurrentRow() const;
    // Whether the current cell's editor is open, and that editor.
    QWidget* Editor() const;

    TDBGridClickEvent OnCellClick() const { return m_onCellClick; }
    void setOnCellClick(TDBGridClickEvent handler) { m_onCellClick = std::move(handler); }
    bool bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler) override;
    // Columns = < item FieldName = '...' Title.Caption = '...' Width = n Visible = True end >
    bool setSpecialProperty(const QByteArray& name, const QVariant& value) override;
    void Loaded() override;

    // The cell text of a row and column (a pending edit of the current row included).
    QString cellText(int row, int column) const;
    bool canModify() const;
    bool writeCell(int row, int column, const QString& text);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Model;
    class Link;
    class Indicator;
    class Delegate;
    friend class TColumn;
    void layoutChanged();   // columns and rows anew
    void rowsChanged();     // rows anew, same columns
    void scrolled();        // the data set moved
    void recordChanged();
    void syncCurrent();
    void refreshTitles();
    const QStringList& reportedNames() const;
    void applyOptions();
    void applyWidths();
    void columnsChanged();

    std::unique_ptr<Link> m_link;
    Model* m_model = nullptr;
    Indicator* m_indicator = nullptr;
    QList<TColumn*> m_columns;       // the form's own
    QList<TColumn*> m_autoColumns;   // made from the fields when the form has none
    QList<TColumn*> m_shown;
    QStringList m_reportedNames;     // result column names as the data set describes them
    QPointer<db::TDataSet> m_namesOf;  // the data set they are of
    TDBGridOptions m_options = TDBGridOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize |
                                              dgColLines | dgRowLines | dgTabs | dgConfirmDelete |
                                              dgCancelOnExit);
    vcl::TFont* m_titleFont = nullptr;
    bool m_readOnly = false;
    bool m_syncing = false;
    bool m_applyingWidths = false;
    QPersistentModelIndex m_pressed;  // a data cell pressed that was not the current cell
    bool m_pressedCurrent = false;
    TDBGridClickEvent m_onCellClick;
};

}  // namespace dbctrls
