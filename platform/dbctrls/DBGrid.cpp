/*
 * Shows the rows of a data set in a Qt table view and writes cell edits back to it. Notifications
 * reach the grid through Link, which turns them into column rebuilds, row resets, row growth or
 * repaints; the paths that can move the current row end in syncCurrent(), which puts the view's
 * cell on that row. In the other direction currentChanged() moves the data set, and a committed
 * editor passes through Delegate, Model::setData() and writeCell(). Model's row count must be
 * brought up to date before the view is pointed at a row. m_syncing and m_applyingWidths mark
 * changes the grid makes itself, so that its handlers do not take them for the user's.
 */
#include <QAbstractTableModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "dbctrls/DBGrids.h"
#include "vcl/Guard.h"

namespace dbctrls {

namespace {

constexpr int kIndicatorWidth = 12;
// Width for a column that has neither a width of its own nor a field with a display width;
// applyWidths() may still narrow it to the column's share.
constexpr int kUnknownWidth = 64;

}  // namespace

// --- TColumn ----------------------------------------------------------------------------------

TColumn::TColumn(TDBGrid* grid) : QObject(grid) {}

// The unchecked cast relies on the constructor having made the grid the parent, so a column must
// not be given another parent.
TDBGrid* TColumn::Grid() const { return static_cast<TDBGrid*>(parent()); }

void TColumn::setFieldName(const QString& name)
{
    m_fieldName = name;
    Grid()->columnsChanged();
}

// Rows and columns stay the same, so the widths are applied without a model reset. A negative
// value returns the column to the derived width.
void TColumn::setWidth(int width)
{
    m_width = width;
    Grid()->applyWidths();
}

// A hidden column leaves the list of shown ones, which shifts those after it: with A, B and C,
// hiding B moves C from index 2 to 1.
void TColumn::setVisible(bool visible)
{
    m_visible = visible;
    Grid()->columnsChanged();
}

void TColumn::setTitleCaption(const QString& caption)
{
    m_caption = caption;
    Grid()->columnsChanged();
}

// Counts shown columns, so a hidden one gives -1. The const_cast is there because the list holds
// non-const pointers.
int TColumn::Index() const { return int(Grid()->m_shown.indexOf(const_cast<TColumn*>(this))); }

// --- the grid's parts -------------------------------------------------------------------------

class TDBGrid::Link : public db::TDataLink {
public:
    explicit Link(TDBGrid* grid) : m_grid(grid) {}

protected:
    // Opening or closing can change which fields exist, so the columns are rebuilt as well as the
    // rows.
    void ActiveChanged() override { m_grid->layoutChanged(); }
    void LayoutChanged() override { m_grid->layoutChanged(); }
    void DataSetChanged() override { m_grid->rowsChanged(); }
    // The distance is ignored because syncCurrent() reads the absolute row from the data set.
    void DataSetScrolled(int) override { m_grid->scrolled(); }
    void RecordChanged(db::TField*) override { m_grid->recordChanged(); }
    // The indicator's shape and the source of the current row's text both depend on the data set's
    // state, so a change of state repaints like a change of data.
    void EditingChanged() override { m_grid->recordChanged(); }

private:
    TDBGrid* m_grid;
};

// The rows known to the view are the rows the data set has fetched; more are fetched as the
// view scrolls to its end. A closed or empty data set is one empty row.
class TDBGrid::Model : public QAbstractTableModel {
public:
    explicit Model(TDBGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    // Returns the count last announced to the view, not the data set's live one: Qt requires row
    // changes to be announced around the change, which reset() and grow() do.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_grid->ColumnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        QString text;
        vcl::guarded([&] { text = m_grid->cellText(index.row(), index.column()); });
        return text;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_grid->ColumnTitle(section);
        // The base class would number the rows here.
        if (orientation == Qt::Vertical && role == Qt::DisplayRole)
            return QString();
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // Follows the option alone. A cell that cannot be changed may still open an editor, which
        // Delegate then makes read-only.
        if (m_grid->Options().testFlag(dgEditing))
            f |= Qt::ItemIsEditable;
        return f;
    }
    // Passes on whether writeCell() accepted the text. No dataChanged is emitted here;
    // recordChanged() does that.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        bool written = false;
        if (role == Qt::EditRole)
            vcl::guarded([&] { written = m_grid->writeCell(index.row(), index.column(), value.toString()); });
        return written;
    }
    bool canFetchMore(const QModelIndex& parent) const override
    {
        db::TDataSet* ds = dataSet();
        return !parent.isValid() && ds && !ds->AllFetched();
    }
    void fetchMore(const QModelIndex& parent) override
    {
        if (parent.isValid())
            return;
        vcl::guarded([&] {
            if (db::TDataSet* ds = dataSet())
                ds->FetchMore(1);  // one batch of the data set
        });
        // Announces whatever rows the fetch added; with an unchanged count it does nothing.
        grow();
    }

    // A reset discards the view's current index, which is why rowsChanged(), layoutChanged() and
    // columnsChanged() call syncCurrent() after it.
    void reset()
    {
        beginResetModel();
        m_rows = knownRows();
        endResetModel();
    }
    // Adds rows without disturbing the current cell or the scroll position. With 50 rows known and
    // 80 fetched it inserts rows 50 to 79, the last number being inclusive. If the count has
    // shrunk, nothing tells which rows went, so the model is reset.
    void grow()
    {
        const int wanted = knownRows();
        if (wanted > m_rows) {
            beginInsertRows({}, m_rows, wanted - 1);
            m_rows = wanted;
            endInsertRows();
        } else if (wanted != m_rows) {
            reset();
        }
    }

private:
    db::TDataSet* dataSet() const { return m_grid->m_link->Active() ? m_grid->m_link->DataSet() : nullptr; }
    // At least 1, so that an empty data set still offers a cell to stand on; cellText() returns
    // nothing for it because row 0 is not below a fetched count of 0.
    int knownRows() const
    {
        db::TDataSet* ds = dataSet();
        return ds ? std::max(1, ds->FetchedCount()) : 1;
    }

    TDBGrid* m_grid;
    // Changed just between the begin and end calls in reset() and grow(); the initial 1 matches
    // the single empty row.
    int m_rows = 1;
};

// The row indicator column: a pointer at the current row, an I-beam while it is edited.
class TDBGrid::Indicator : public QHeaderView {
public:
    explicit Indicator(TDBGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
    }
    // Every section has the same empty heading, so the first shown stands for them all; the
    // header would otherwise measure up to two hundred of them after every new set of rows.
    QSize sizeHint() const override
    {
        for (int section = 0; section < count(); ++section)
            if (!isSectionHidden(section))
                return {kIndicatorWidth, sectionSizeFromContents(section).height()};
        return {kIndicatorWidth, 0};
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        // Without an active data set CurrentRow() is -1, which matches no section, so no mark is
        // drawn.
        if (logicalIndex != m_grid->CurrentRow())
            return;
        painter->save();
        painter->setClipRect(rect);
        painter->setOpacity(1.0);
        painter->setRenderHint(QPainter::Antialiasing, false);
        const QColor ink = palette().color(QPalette::ButtonText);
        const QPoint c = rect.center();
        db::TDataSet* ds = m_grid->m_link->DataSet();
        if (ds && (ds->State() == db::dsEdit || ds->State() == db::dsInsert)) {
            painter->setPen(ink);
            painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
            painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
            painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
        } else {
            QPainterPath path;
            // A triangle pointing right, 4 pixels wide and 8 high around the centre. In a section
            // covering x 0 to 11 the centre is 5, so it spans 3 to 7.
            path.moveTo(c.x() - 2, c.y() - 4);
            path.lineTo(c.x() + 2, c.y());
            path.lineTo(c.x() - 2, c.y() + 4);
            path.closeSubpath();
            painter->fillPath(path, ink);
        }
        painter->restore();
    }

private:
    TDBGrid* m_grid;
};

// The in-place editor: a plain line edit, read-only when the data set cannot be changed.
class TDBGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        // canModify() judges the current cell, not the index passed in, so this depends on editors
        // being opened on the current cell.
        editor->setReadOnly(!m_grid->canModify());
        return editor;
    }
    // Qt sets the modified flag when the user edits and clears it when text is set by code. An
    // editor closed untouched therefore neither puts the data set into edit state nor writes a
    // displayed text back as a value.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = static_cast<QLineEdit*>(editor);
        if (!line->isReadOnly() && line->isModified())
            model->setData(index, line->text(), Qt::EditRole);
    }

private:
    TDBGrid* m_grid;
};

// Looked up by name at every call instead of being kept, so no field pointer is held here when the
// data set closes or rebuilds its fields.
db::TField* TColumn::Field() const
{
    db::TDataSet* ds = Grid()->m_link->Active() ? Grid()->m_link->DataSet() : nullptr;
    return ds && !m_fieldName.isEmpty() ? ds->FindField(m_fieldName) : nullptr;
}

// --- TDBGrid ----------------------------------------------------------------------------------

TDBGrid::TDBGrid(QObject* owner)
    : QTableView(qobject_cast<QWidget*>(owner)), TControl(this), m_link(new Link(this))
{
    setTabStopPolicy(Qt::StrongFocus);
    // The model reads m_link through the grid, so the link is made in the initializer list, before
    // the model exists.
    m_model = new Model(this);
    setModel(m_model);
    m_indicator = new Indicator(this);
    setVerticalHeader(m_indicator);
    setItemDelegate(new Delegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    // Keeps a width the user dragged as the column's own. Widths set by applyWidths() are skipped:
    // storing them would replace the -1 and the column would stop following its field.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!m_applyingWidths)
            if (TColumn* column = Columns(logical))
                column->m_width = size;
    });
    m_titleFont = new vcl::TFont(this);
    m_titleFont->OnChange = [this] { horizontalHeader()->setFont(m_titleFont->toQFont()); };
    horizontalHeader()->setFont(m_titleFont->toQFont());
    TControl::setColor(vcl::clWindow);
    setAutoFillBackground(false);
    // These two calls come last because they use m_indicator and m_model without checking them for
    // null.
    applyOptions();
    layoutChanged();
}

// Members are destroyed in reverse order, so m_link, the first of them, outlives the column lists.
// Detaching it here keeps it from staying connected while those lists are already gone.
TDBGrid::~TDBGrid() { m_link->setDataSource(nullptr); }

db::TDataSource* TDBGrid::DataSource() const { return m_link->DataSource(); }

void TDBGrid::setDataSource(db::TDataSource* source)
{
    // The columns are rebuilt below whether or not the link reports the new source itself.
    m_link->setDataSource(source);
    layoutChanged();
}

void TDBGrid::setOptions(TDBGridOptions options)
{
    m_options = options;
    applyOptions();
}

int TDBGrid::DefaultRowHeight() const { return fontMetrics().height() + 3; }

// Also run after a font change, since the row height set here comes from the font.
void TDBGrid::applyOptions()
{
    horizontalHeader()->setVisible(m_options.testFlag(dgTitles));
    m_indicator->setVisible(m_options.testFlag(dgIndicator));
    // The table view has one switch for both directions, so either option shows all grid lines.
    setShowGrid(m_options.testFlag(dgColLines) || m_options.testFlag(dgRowLines));
    const bool resize = m_options.testFlag(dgColumnResize);
    horizontalHeader()->setSectionResizeMode(resize ? QHeaderView::Interactive : QHeaderView::Fixed);
    // Moving a heading changes its visual position; the logical index stays, and that is what
    // Columns() is called with.
    horizontalHeader()->setSectionsMovable(resize);
    // Mouse clicks are left out of the triggers because mouseReleaseEvent() opens the editor
    // itself.
    setEditTriggers(m_options.testFlag(dgEditing)
                        ? QAbstractItemView::EditTriggers(QAbstractItemView::EditKeyPressed |
                                                          QAbstractItemView::AnyKeyPressed)
                        : QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(m_options.testFlag(dgTabs));
    m_indicator->setMinimumSectionSize(1);
    m_indicator->setDefaultSectionSize(DefaultRowHeight());
    // resizeSection() raises smaller sizes to the minimum, so a larger one would widen columns
    // given a narrow width.
    horizontalHeader()->setMinimumSectionSize(1);
}

// The grid owns the column as its parent. As soon as one exists, layoutChanged() stops making
// columns from the fields.
TColumn* TDBGrid::AddColumn()
{
    auto* column = new TColumn(this);
    m_columns.append(column);
    columnsChanged();
    return column;
}

bool TDBGrid::setSpecialProperty(const QByteArray& name, const QVariant& value)
{
    if (name != "Columns")
        return TControl::setSpecialProperty(name, value);
    for (const QVariant& item : value.toList()) {
        const QVariantMap settings = item.toMap();
        // The keys of an item are checked before its column is added, and an unknown one makes the
        // call return false. Expanded is accepted but has no effect here.
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            const QString& key = it.key();
            if (key != QLatin1String("FieldName") && key != QLatin1String("Title.Caption") &&
                key != QLatin1String("Width") && key != QLatin1String("Visible") &&
                key != QLatin1String("Expanded"))
                return false;
        }
        TColumn* column = AddColumn();
        column->setFieldName(settings.value(QStringLiteral("FieldName")).toString());
        column->setTitleCaption(settings.value(QStringLiteral("Title.Caption")).toString());
        // Applied only when present: a missing value would convert to 0 and replace the -1 that
        // means a derived width. Likewise a missing Visible would convert to false and hide the
        // column.
        if (settings.contains(QStringLiteral("Width")))
            column->setWidth(settings.value(QStringLiteral("Width")).toInt());
        if (settings.contains(QStringLiteral("Visible")))
            column->setVisible(settings.value(QStringLiteral("Visible")).toBool());
    }
    return true;
}

bool TDBGrid::bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler)
{
    if (event != "OnCellClick")
        return false;
    setOnCellClick([owner, handler](TColumn* column) {
        // Qt's layout for invoking a method: the first slot is for the return value, unused here,
        // and the next points to the argument. The pointer to the local is valid for the duration
        // of the call.
        void* args[] = {nullptr, &column};
        forms::invokeHandler(owner, handler, args);
    });
    return true;
}

void TDBGrid::Loaded()
{
    TControl::Loaded();
    layoutChanged();
}

// The column's own caption wins, then the label of the open field, then the reported name, then
// the name from the form. With FieldName "custno" and a reported "CustNo", a closed data set shows
// "CustNo".
QString TDBGrid::ColumnTitle(int index) const
{
    TColumn* column = Columns(index);
    if (!column)
        return {};
    if (!column->TitleCaption().isEmpty())
        return column->TitleCaption();
    if (db::TField* field = column->Field())
        return field->DisplayLabel();
    for (const QString& reported : reportedNames())
        if (reported.compare(column->FieldName(), Qt::CaseInsensitive) == 0)
            return reported;
    return column->FieldName();
}

int TDBGrid::CurrentRow() const
{
    db::TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr;
    return ds ? ds->CurrentIndex() : -1;
}

QWidget* TDBGrid::Editor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    // Qt deletes a closed editor later, so a hidden one may still be among the children; the
    // visibility test skips it.
    for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

QString TDBGrid::cellText(int row, int column) const
{
    TColumn* col = Columns(column);
    db::TField* field = col ? col->Field() : nullptr;
    db::TDataSet* ds = field ? field->DataSet() : nullptr;
    if (!ds || row < 0 || row >= ds->FetchedCount())
        return {};
    // A field stands on the data set's current record, so it can give pending input or a looked-up
    // value for that row alone. Other rows are read from the fetched values below.
    if (row == ds->CurrentIndex() && (ds->State() == db::dsEdit || field->FieldKind() == db::fkLookup))
        return field->DisplayText();
    // Blob cells show a placeholder, which avoids loading their contents just to paint a row.
    if (field->IsBlob())
        return field->DataType() == db::ftMemo || field->DataType() == db::ftWideMemo ||
                       field->DataType() == db::ftFmtMemo
                   ? QStringLiteral("(MEMO)")
                   : QStringLiteral("(BLOB)");
    if (field->FieldKind() != db::fkData)
        return {};
    const QVariant value = ds->valueAt(row, field);
    return value.isNull() ? QString() : value.toString();
}

// Answers for the current cell: its column's field and the data set's current row. Without a
// current cell the column is -1, Columns() gives nullptr and the result is false.
bool TDBGrid::canModify() const
{
    db::TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr;
    TColumn* column = Columns(currentIndex().column());
    db::TField* field = column ? column->Field() : nullptr;
    return !m_readOnly && ds && ds->CanModify() && field && !field->ReadOnly() &&
           field->FieldKind() == db::fkData && ds->CurrentIndex() >= 0;
}

bool TDBGrid::writeCell(int row, int column, const QString& text)
{
    TColumn* col = Columns(column);
    db::TField* field = col ? col->Field() : nullptr;
    // Edit() is tested last because it can change the data set's state, which a refused write must
    // not do. The row test matters because the field writes to the current record, whatever row
    // was passed.
    if (!canModify() || !field || row != CurrentRow() || !m_link->Edit())
        return false;
    field->setAsString(text);
    return true;
}

// Columns: the form's own, else one per field of the open data set, else one per column the
// closed data set describes.
void TDBGrid::columnsChanged()
{
    m_shown.clear();
    for (TColumn* column : m_columns)
        if (column->Visible())
            m_shown.append(column);
    // m_shown is filled before the reset because the model takes its column count from it. The
    // widths come after, when the header has its new sections, and then the current cell that the
    // reset dropped is restored.
    if (m_model)
        m_model->reset();
    applyWidths();
    syncCurrent();
}

// The names of the result columns: those of the open result, and of the last one while closed;
// a data set never opened here is asked to describe its columns when a heading is first drawn
// (not while it closes: it may be on its way out).
void TDBGrid::refreshTitles()
{
    // Closing the same data set enters neither branch, so its names stay. Switching to another
    // closed one clears them and m_namesOf, which makes reportedNames() ask the new one when a
    // heading is needed.
    db::TDataSet* ds = m_link->DataSet();
    if (ds && m_link->Active()) {
        m_reportedNames = ds->FieldDefNames();
        m_namesOf = ds;
    } else if (ds != m_namesOf) {
        m_reportedNames.clear();
        m_namesOf = nullptr;
    }
}

const QStringList& TDBGrid::reportedNames() const
{
    db::TDataSet* ds = m_link->DataSet();
    if (ds && ds != m_namesOf) {
        auto* self = const_cast<TDBGrid*>(this);
        // Marked before asking, so a data set that fails to describe itself is not asked again at
        // every repaint. Opening it fetches the names anew through refreshTitles().
        self->m_namesOf = ds;
        try {
            self->m_reportedNames = ds->FieldDefNames();
        } catch (const std::exception&) {
            // A data set that cannot describe its columns yet shows the names of the form.
        }
    }
    return m_reportedNames;
}

void TDBGrid::layoutChanged()
{
    // Must come first: applyWidths() measures the headings, which may use these names.
    refreshTitles();
    if (m_columns.isEmpty()) {
        // Without columns of the form's own: the fields of the open data set, kept while closed.
        if (db::TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr) {
            // m_shown still holds the deleted pointers until it is assigned below, so nothing in
            // between may read the shown columns.
            qDeleteAll(m_autoColumns);
            m_autoColumns.clear();
            for (db::TField* field : ds->Fields()) {
                if (!field->Visible())
                    continue;
                auto* column = new TColumn(this);
                // Set directly, as setFieldName() would call columnsChanged() for every field and
                // rebuild m_shown from the form's empty list.
                column->m_fieldName = field->FieldName();
                m_autoColumns.append(column);
            }
        }
        m_shown = m_autoColumns;
        m_model->reset();
        applyWidths();
        syncCurrent();
        return;
    }
    columnsChanged();
}

void TDBGrid::rowsChanged()
{
    m_model->reset();
    syncCurrent();
}

// Grows the model instead of resetting it, so moving through the data keeps the view's scroll
// position.
void TDBGrid::scrolled()
{
    m_model->grow();
    syncCurrent();
    if (m_indicator)
        m_indicator->viewport()->update();
}

void TDBGrid::recordChanged()
{
    const int row = CurrentRow();
    // A current row the model does not know yet has no valid index, so nothing is emitted for it.
    if (row >= 0 && row < m_model->rowCount())
        emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, std::max(0, ColumnCount() - 1)));
    if (m_indicator)
        m_indicator->viewport()->update();
}

void TDBGrid::applyWidths()
{
    if (!m_model)
        return;
    m_applyingWidths = true;
    const int digit = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    // A column without a width of its own follows its field's size, but no further than its share
    // of the grid: wide text columns would otherwise push the others out of sight.
    const int area = std::max(viewport()->width(), width() - 2 * frameWidth() - 12);
    // With an area of 600 and three columns the share is 200. At 7 pixels a digit, a display width
    // of 50 asks for 354 and is cut to 200, or to 240 if its heading needs that much; a display
    // width of 10 asks for 74 and keeps it. Widths of the column's own are not limited.
    const int share = area / std::max(1, int(m_shown.size()));
    for (int i = 0; i < m_shown.size(); ++i) {
        TColumn* column = m_shown.at(i);
        int width = column->Width();
        if (width < 0) {
            db::TField* field = column->Field();
            width = field && field->DisplayWidth() > 0 ? field->DisplayWidth() * digit + 4 : kUnknownWidth;
            const int title = horizontalHeader()->fontMetrics().horizontalAdvance(
                                  m_model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString()) + 8;
            width = std::min(width, std::max(share, title));
        }
        horizontalHeader()->resizeSection(i, width);
    }
    m_applyingWidths = false;
}

// The view's current cell follows the data set's current row; the column stays.
void TDBGrid::syncCurrent()
{
    if (!m_model || m_model->columnCount() == 0)
        return;
    // Finding the current row may fetch up to it: the view learns of those rows first.
    const int row = std::max(0, CurrentRow());
    m_model->grow();
    // Keeps the column within range: no current cell gives column 0, and column 5 becomes 2 when
    // three columns remain.
    const int column = std::max(0, std::min(currentIndex().column(), m_model->columnCount() - 1));
    const QModelIndex target = m_model->index(std::min(row, m_model->rowCount() - 1), column);
    // Without this return, each notification would scroll the view back to the current cell even
    // though it had not moved.
    if (target == currentIndex())
        return;
    // The flag stops currentChanged() from answering this move with a MoveBy() on the data set.
    m_syncing = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    scrollTo(target);
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_indicator)
        m_indicator->viewport()->update();
    if (m_syncing || !current.isValid())
        return;
    db::TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr;
    // The fetched count also rules out the one empty row of an empty data set, which has no record
    // to move to.
    if (!ds || current.row() == ds->CurrentIndex() || current.row() >= ds->FetchedCount())
        return;
    // The move is relative: from record 4 to a cell in row 7 it is 3. Notifications may call
    // syncCurrent() meanwhile, which does nothing once the cell is already on the right row.
    vcl::guarded([&] { ds->MoveBy(current.row() - ds->CurrentIndex()); });
    // A move that did not arrive (a refused save) puts the cell back on the data set's row.
    syncCurrent();
}

void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    m_pressed = QPersistentModelIndex();
    m_pressedCurrent = false;
    // Only the left button moves the current cell.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // Decided before the base class runs, because that call makes the pressed cell current and
    // both cases would then look alike.
    if (at.isValid()) {
        if (at == currentIndex())
            m_pressedCurrent = true;
        else
            m_pressed = at;
    }
    QTableView::mousePressEvent(event);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex at = indexAt(event->position().toPoint());
    // Both marks are cleared before an editor opens or the handler runs, so one press cannot count
    // twice.
    const bool pressedCurrent = std::exchange(m_pressedCurrent, false);
    const QPersistentModelIndex pressed = std::exchange(m_pressed, QPersistentModelIndex());
    if (pressedCurrent) {
        // A click on the current cell opens its editor instead of a cell click.
        if (at == currentIndex() && m_options.testFlag(dgEditing) && state() != QAbstractItemView::EditingState)
            edit(at);
        return;
    }
    // A model reset between press and release invalidates the persistent index, and no click is
    // reported. The release may be over any data cell; the column reported is that of the press.
    if (pressed.isValid() && at.isValid() && m_onCellClick) {
        TColumn* column = Columns(pressed.column());
        vcl::guarded([&] { m_onCellClick(column); });
    }
}

// Treats the second press as an ordinary one. On a cell that was not current, the first click
// reports the cell click and the second, now on the current cell, opens the editor.
void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    // Rows are never inserted or deleted through the grid.
    if (event->key() == Qt::Key_Insert ||
        (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier))) {
        event->accept();
        return;
    }
    vcl::guarded([&] {
        const int row = currentIndex().row();
        const bool toEnd = event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier);
        // The row the key is about to reach. The base class moves only among rows the model knows,
        // so missing ones are fetched first. From row 10, Page Down in a view 190 high with rows
        // of 19 reaches row 20. Other keys give -1, which fetches nothing.
        const int reach = event->key() == Qt::Key_Down       ? row + 1
                          : event->key() == Qt::Key_PageDown ? row + std::max(1, viewport()->height() / DefaultRowHeight())
                                                             : -1;
        if (toEnd) {
            if (db::TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr)
                ds->FetchAll();
            // The fetched rows must be announced before the base class handles the key, or
            // Ctrl+End would stop at the last row known earlier.
            m_model->grow();
        } else {
            while (reach >= m_model->rowCount() && m_model->canFetchMore({}))
                m_model->fetchMore({});
        }
    });
    QTableView::keyPressEvent(event);
}

void TDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Row height and derived column widths are both measured with the font, so both are worked
        // out again.
        applyOptions();
        applyWidths();
    }
}

}  // namespace dbctrls
