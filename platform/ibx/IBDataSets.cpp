/*
 * Runs SQL against Firebird for a family of data sets: a base handles the database, the
 * transaction and the current select, and two descendants supply text and parameters, one from
 * given SQL, the other generated from a table name. Opening passes through prepareSelect, which
 * describes the columns in m_fieldDefs, and rows then come in batches through toRow. A table row
 * carries RDB$DB_KEY right behind its described columns, and posting, deleting and comparing rows
 * rest on it. Generated texts are kept in m_texts, so a change to anything they are built from
 * must call forgetTexts before the table is read again.
 */
#include "ibx/IBDataSets.h"

#include <QRegularExpression>
#include <limits>

namespace ibx {

using db::TFieldDef;
using db::TFieldType;

namespace {

// Maps a server column to a field definition. A negative scale marks a decimal stored as an
// integer, so NUMERIC(9,2), which arrives as Long with scale -2, becomes ftBCD and not ftInteger.
TFieldDef fieldDefOf(const fb::Column& c)
{
    TFieldDef d;
    d.Name = c.name;
    d.Required = !c.nullable;
    switch (c.type) {
    case fb::SqlType::Short: d.DataType = c.scale < 0 ? db::ftBCD : db::ftSmallint; break;
    case fb::SqlType::Long: d.DataType = c.scale < 0 ? db::ftBCD : db::ftInteger; break;
    case fb::SqlType::Int64: d.DataType = c.scale < 0 ? db::ftBCD : db::ftLargeint; break;
    case fb::SqlType::Float: case fb::SqlType::Double: d.DataType = db::ftFloat; break;
    case fb::SqlType::Text:
        // Character set 1 is treated as raw bytes and takes its size from length; other text
        // counts in characters, so the size comes from charLength.
        d.DataType = c.charSet == 1 ? db::ftBytes : db::ftFixedChar;
        d.Size = c.charSet == 1 ? c.length : c.charLength;
        break;
    case fb::SqlType::Varying:
        d.DataType = c.charSet == 1 ? db::ftVarBytes : db::ftString;
        d.Size = c.charSet == 1 ? c.length : c.charLength;
        break;
    case fb::SqlType::Blob: d.DataType = c.subType == 1 ? db::ftMemo : db::ftBlob; break;
    case fb::SqlType::Timestamp: d.DataType = db::ftDateTime; break;
    case fb::SqlType::Date: d.DataType = db::ftDate; break;
    case fb::SqlType::Time: d.DataType = db::ftTime; break;
    case fb::SqlType::Boolean: d.DataType = db::ftBoolean; break;
    default: d.DataType = db::ftUnknown; break;
    }
    return d;
}

// Blank entries are dropped and names trimmed: "ID; LINE;;" gives ID and LINE. An empty input
// gives an empty list.
QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty()) out.append(n.trimmed());
    return out;
}

}  // namespace

TIBStringField::TIBStringField(QObject* owner) : db::TStringField(owner) {}

// The inherited check runs first, so the emptiness test sees its result and not the raw input.
// With m_emptyAsNull set, an empty string turns into an invalid QVariant, which stands for null.
QVariant TIBStringField::Validate(const QVariant& value) const
{
    QVariant v = db::TStringField::Validate(value);
    if (m_emptyAsNull && v.metaType() == QMetaType::fromType<QString>() && v.toString().isEmpty()) return {};
    return v;
}

// --- TIBCustomDataSet --------------------------------------------------------------------------

TIBCustomDataSet::TIBCustomDataSet(QObject* owner) : db::TDataSet(owner) {}

// A destructor must not throw, so a failing Close is swallowed. Virtual calls made here no longer
// reach a descendant, which is why TIBTable closes itself in its own destructor before this one
// runs.
TIBCustomDataSet::~TIBCustomDataSet()
{
    try {
        Close();
    } catch (...) {
    }
    freeSelect();
    if (m_registeredTransaction) m_registeredTransaction->removeDataSet(this);
    if (m_database) m_database->removeDataSet(this);
}

// Prepared statements belong to the attachment they were made on, so they are freed before the old
// database is left. An open data set refuses a different database, null included; setting the same
// one again does nothing.
void TIBCustomDataSet::setDatabase(TIBDatabase* db)
{
    if (m_database == db) return;
    if (Active()) throw rtl::EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    freeStatements();
    freeSelect();
    if (m_database) m_database->removeDataSet(this);
    m_database = db;
    if (db) db->addDataSet(this);
}

// A transaction set on the data set wins over the default one of the database. The result is null
// when neither exists, which ensureReady turns into an error.
TIBTransaction* TIBCustomDataSet::Transaction() const
{
    if (m_transaction) return m_transaction;
    return m_database ? m_database->DefaultTransaction() : nullptr;
}

// On an open data set another transaction is refused, but null closes it. The new one is not
// registered here: ensureReady does that on first use, because the transaction really used may be
// the database's default.
void TIBCustomDataSet::setTransaction(TIBTransaction* t)
{
    if (m_transaction == t) return;
    if (Active() && t) throw rtl::EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (Active()) Close();  // the transaction goes away
    if (m_registeredTransaction) m_registeredTransaction->removeDataSet(this);
    m_registeredTransaction = nullptr;
    m_transaction = t;
}

// Setting false is accepted and changes nothing, so a form that stores the property with that
// value still loads.
void TIBCustomDataSet::setCachedUpdates(bool v)
{
    if (v) throw rtl::EDatabaseError(QStringLiteral("Cached updates are not supported"));
}

// Returning true claims the property and drops its value; false leaves the name unhandled.
bool TIBCustomDataSet::setSpecialProperty(const QByteArray& name, const QVariant&)
{
    // Stored definitions of the columns and indexes: the server describes both when the data set
    // opens, so what the form holds is not needed.
    return name == "FieldDefs" || name == "IndexDefs";
}

// Brings the data set to the state each server call needs. The order matters: the database is
// opened before a transaction is started, and the registration comes last, when both have
// succeeded.
void TIBCustomDataSet::ensureReady()
{
    if (!m_database) throw rtl::EDatabaseError(QStringLiteral("Database not assigned"));
    TIBTransaction* t = Transaction();
    if (!t) throw rtl::EDatabaseError(QStringLiteral("Transaction not assigned"));
    m_database->Open();
    if (!t->InTransaction()) t->StartTransaction();
    // m_registeredTransaction remembers where this data set is listed, which can differ from
    // Transaction() after the default was exchanged. The old listing is removed first, so the data
    // set is listed with one transaction at a time.
    if (m_registeredTransaction != t) {
        if (m_registeredTransaction) m_registeredTransaction->removeDataSet(this);
        t->addDataSet(this);
        m_registeredTransaction = t;
    }
}

TIBTransaction& TIBCustomDataSet::transaction()
{
    ensureReady();
    return *Transaction();
}

fb::Attachment& TIBCustomDataSet::attachment()
{
    ensureReady();
    return m_database->attachment();
}

// Makes m_select hold the text from selectSql, reusing a prepared statement where it can. Empty
// text and statements without a result set raise an error.
void TIBCustomDataSet::prepareSelect()
{
    const QString sql = selectSql();
    if (sql.trimmed().isEmpty()) throw rtl::EDatabaseError(QStringLiteral("SQL statement is empty"));
    if (m_select->prepared() && m_select->sql() == sql) return;
    // The select left is kept aside: a table switches between its filtered and its whole select.
    if (m_select->prepared()) {
        // The cursor is closed before the swap, so the statement set aside holds no open result.
        // Going from text A to B and back to A prepares twice, not three times: on the return the
        // spare still holds A. A third text C is prepared over the spare, and the text that was
        // there is lost.
        m_select->close();
        std::swap(m_select, m_spareSelect);
    }
    // After a swap the spare may already hold the wanted text, and then no round trip to the
    // server is needed.
    if (!m_select->prepared() || m_select->sql() != sql)
        m_select->prepare(attachment(), transaction().handle(), sql);
    if (!m_select->hasResult()) {
        freeSelect();
        throw rtl::EDatabaseError(QStringLiteral("The statement returns no rows"));
    }
    m_fieldDefs.clear();
    const QList<fb::Column>& cols = m_select->columns();
    // Hidden columns come last in the select and get no definition, yet stay in the fetched row.
    // With 5 columns of which 1 is hidden, 4 definitions are made and rowWidth gives 5.
    for (int i = 0; i < cols.size() - hiddenColumns(); ++i) m_fieldDefs.append(fieldDefOf(cols[i]));
}

int TIBCustomDataSet::rowWidth() const { return int(m_fieldDefs.size()) + hiddenColumns(); }

// Asking for definitions never opens a connection or starts a transaction by itself. If the
// describe fails with an rtl::Exception, the caller gets whatever list is there, possibly an empty
// one.
QList<TFieldDef> TIBCustomDataSet::FieldDefList()
{
    if (!m_fieldDefs.isEmpty() || Active()) return m_fieldDefs;
    // Closed: describe without fetching when the connection is there to ask.
    if (m_database && m_database->Connected() && Transaction() && Transaction()->InTransaction()) {
        try {
            prepareSelect();
        } catch (const rtl::Exception&) {
        }
    }
    return m_fieldDefs;
}

// m_noCursor is reset first, since an earlier openEmpty may have left it set and InternalFetch
// would then return no rows.
void TIBCustomDataSet::InternalOpen()
{
    m_noCursor = false;
    prepareSelect();
    m_select->open(transaction().handle(), selectParams());
}

// Opens with columns but without rows: the select is prepared so that the fields can be described,
// but it is not executed. m_noCursor then keeps InternalFetch away from the statement.
void TIBCustomDataSet::openEmpty()
{
    prepareSelect();
    m_select->close();
    m_noCursor = true;
}

void TIBCustomDataSet::InternalClose()
{
    m_noCursor = false;
    m_select->close();
}

// Appends up to count rows to those already present. True means that count rows were read and more
// may follow; false means the end was reached, though some rows may have been added before it.
bool TIBCustomDataSet::InternalFetch(QVector<Row>& rows, int count)
{
    if (m_noCursor) return false;
    QVariantList values;
    for (int i = 0; i < count; ++i) {
        if (!m_select->fetch(values)) return false;
        rows.append(toRow(std::move(values)));
    }
    return true;
}

// Turns the driver's blob ids into the data-set layer's own kind, so that code above never handles
// fb types. toParam makes the reverse change when a value is sent back.
TIBCustomDataSet::Row TIBCustomDataSet::toRow(QVariantList values)
{
    // The fetched values become the row as they are; only blob ids change their kind.
    for (QVariant& v : values) {
        if (v.metaType() == QMetaType::fromType<fb::BlobQuad>()) {
            const fb::BlobQuad q = v.value<fb::BlobQuad>();
            v = QVariant::fromValue(db::BlobId{q.high, q.low});
        }
    }
    return values;
}

QByteArray TIBCustomDataSet::InternalReadBlob(const db::BlobId& id) const
{
    // Reading a blob can connect and start a transaction, which changes the object although the
    // method is const to its callers.
    auto* self = const_cast<TIBCustomDataSet*>(this);
    fb::Transaction& tra = self->transaction().handle();  // connects first when needed
    return self->m_database->readBlob(tra, fb::BlobQuad{id.high, id.low});
}

// Strings get the field class that can turn empty into null; the remaining types are left to the
// base class.
db::TField* TIBCustomDataSet::CreateFieldFor(db::TFieldType type)
{
    if (type == db::ftString || type == db::ftFixedChar) {
        auto* f = new TIBStringField(nullptr);
        f->setFixedChar(type == db::ftFixedChar);
        return f;
    }
    return db::TDataSet::CreateFieldFor(type);
}

QVariant TIBCustomDataSet::toParam(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<db::BlobId>()) {
        const db::BlobId id = v.value<db::BlobId>();
        return QVariant::fromValue(fb::BlobQuad{id.high, id.low});
    }
    return v;
}

// A failing Close must not stop the statements from being freed, as they cannot outlive the
// attachment. Compare transactionEnding, which only closes: its statements stay prepared for the
// next transaction, and its errors reach the caller.
void TIBCustomDataSet::databaseClosing()
{
    try {
        Close();
    } catch (...) {
    }
    freeStatements();
    freeSelect();
}

void TIBCustomDataSet::transactionEnding()
{
    Close();
}

// --- TIBQuery --------------------------------------------------------------------------------

TIBQuery::TIBQuery(QObject* owner) : TIBCustomDataSet(owner) { setReadOnlyDataSet(true); }

TIBQuery::~TIBQuery() = default;

// Replaces each :name by ? and lists the names in the order of the marks. "A = :x OR B = :x" gives
// "A = ? OR B = ?" with the names x, x, so a repeated name is listed once for each mark. The scan
// skips quoted text and comments, where a colon is plain text.
QString TIBQuery::convertNamedParams(const QString& sql, QStringList* names)
{
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {  // literals and quoted names pass unchanged
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // A doubled quote is an escaped one and does not end the literal: in 'it''s
                    // :a' the scan goes on to the last quote, so :a stays text. If the closing
                    // quote is missing, everything to the end is copied.
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const int j = sql.indexOf(u'\n', i);
            const int end = j < 0 ? n : j;
            out += sql.mid(i, end - i);
            // The line break is left for the next round of the loop, which copies it as an
            // ordinary character. Without it the following line would become part of the comment.
            i = end - 1;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const int j = sql.indexOf(QLatin1String("*/"), i + 2);
            const int end = j < 0 ? n : j + 2;
            out += sql.mid(i, end - i);
            i = end - 1;
            continue;
        }
        // A name must begin with a letter or underscore, so the colon in an array bound such as
        // [1:5] is copied unchanged.
        if (c == u':' && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_')) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_' || sql.at(j) == u'$')) ++j;
            if (names) names->append(sql.mid(i + 1, j - i - 1));
            out += u'?';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// Closes the query even if the text turns out to be the same. For a new text the statement and
// definitions go first, then m_paramOrder is cleared, because convertNamedParams appends to it.
void TIBQuery::setSQL(const QStringList& lines)
{
    if (Active()) Close();
    // The same text again: the prepared statement and the parameters stay.
    if (lines.join(u'\n') == m_sql.join(u'\n')) {
        m_sql = lines;
        return;
    }
    freeSelect();
    m_fieldDefs.clear();
    m_sql = lines;
    m_paramOrder.clear();
    m_convertedSql = convertNamedParams(m_sql.join(u'\n'), &m_paramOrder);
    m_params.AssignNames(m_paramOrder);
}

bool TIBQuery::setSpecialProperty(const QByteArray& name, const QVariant& value)
{
    if (name == "SQL.Strings" || name == "SQL") {
        setSQL(value.toStringList());
        return true;
    }
    if (name == "Params") return m_params.readCollection(value);
    return TIBCustomDataSet::setSpecialProperty(name, value);
}

// Builds one value for each ? mark, by walking m_paramOrder and not the parameter list, so a name
// used twice supplies its value twice.
QVariantList TIBQuery::selectParams()
{
    QVariantList values;
    for (const QString& name : m_paramOrder) {
        const db::TParam* p = m_params.ParamByName(name);
        QVariant v = p->Value();
        // A value is brought to the declared type of its parameter: "42" under ftInteger is sent
        // as the number 42. Nulls are left alone, as a conversion would make them 0 or an empty
        // string. Types not listed, such as dates, go as they are.
        if (!p->IsNull()) {
            switch (p->DataType()) {
            case db::ftSmallint: case db::ftInteger: case db::ftWord: v = v.toInt(); break;
            case db::ftLargeint: v = v.toLongLong(); break;
            case db::ftFloat: case db::ftCurrency: case db::ftBCD: v = v.toDouble(); break;
            case db::ftString: case db::ftFixedChar: case db::ftWideString: case db::ftMemo:
                v = v.toString();
                break;
            default: break;
            }
        }
        values.append(v);
    }
    return values;
}

// Unlike prepareSelect this accepts a statement without a result set, which is what lets ExecSQL
// run an UPDATE or a DELETE.
void TIBQuery::Prepare()
{
    ensureReady();
    if (!select().prepared() || select().sql() != m_convertedSql)
        select().prepare(attachment(), transaction().handle(), m_convertedSql);
}

void TIBQuery::Unprepare()
{
    if (Active()) Close();
    freeSelect();
}

// The query is closed first because ExecSQL runs on the same statement object that serves the open
// cursor.
void TIBQuery::ExecSQL()
{
    if (Active()) Close();
    Prepare();
    select().execute(transaction().handle(), selectParams());
}

// --- TIBTable --------------------------------------------------------------------------------

TIBTable::TIBTable(QObject* owner) : TIBCustomDataSet(owner)
{
    // Both handlers go through reread, so a closed table ignores its master. They capture this and
    // are therefore taken off in the destructor.
    m_masterLink.OnMasterChange = [this] {
        // A locate that found the master's own row again: the rows read for it stand.
        db::TDataSet* master = m_masterLink.DataSet();
        if (Active() && master && master->StayedOnRow() && selectParams() == m_readParams) return;
        reread(false);
    };
    m_masterLink.OnMasterDisable = [this] { reread(false); };
}

// The handlers are removed before anything else, so that a signal from the master during teardown
// cannot start a reread. Closing happens here, while the overrides of this class can still be
// called.
TIBTable::~TIBTable()
{
    m_masterLink.OnMasterChange = nullptr;
    m_masterLink.OnMasterDisable = nullptr;
    try {
        Close();
    } catch (...) {
    }
    m_statements.clear();
}

// Runs the select again if the table is open. Callers pass false when the master decides the rows,
// where the old position has no meaning, and true when the order or filter changes.
void TIBTable::reread(bool keepPosition)
{
    if (Active()) Requery(keepPosition);
}

// The definitions are cleared because they describe the columns of the old table, and texts()
// consults them when it builds a filter condition. The table stays closed afterwards.
void TIBTable::setTableName(const QString& name)
{
    if (name == m_tableName) return;
    if (Active()) Close();
    m_tableName = name;
    m_fieldDefs.clear();
    freeStatements();
    freeSelect();
}

// An index name and a list of index fields exclude each other: setting one to a non-empty value
// clears the other, while emptying it leaves the other alone. The texts must be forgotten before
// the reread, or the old order would be used again.
void TIBTable::setIndexName(const QString& name)
{
    if (name == m_indexName) return;
    m_indexName = name;
    if (!name.isEmpty()) m_indexFieldNames.clear();
    forgetTexts();
    reread(true);
}

void TIBTable::setIndexFieldNames(const QString& names)
{
    if (names == m_indexFieldNames) return;
    m_indexFieldNames = names;
    if (!names.isEmpty()) m_indexName.clear();
    forgetTexts();
    reread(true);
}

// Refuses a source that shows this very table. The link is changed before forgetTexts, which notes
// whether a source is present; in the other order checkTexts would find a difference and drop the
// texts once more.
void TIBTable::setMasterSource(db::TDataSource* source)
{
    if (source == m_masterLink.DataSource()) return;
    if (source && source->DataSet() == this)
        throw rtl::EDatabaseError(QStringLiteral("Circular datalinks are not allowed"));
    m_masterLink.setDataSource(source);
    forgetTexts();
    reread(false);
}

void TIBTable::setMasterFields(const QString& names)
{
    if (names == m_masterFields) return;
    m_masterFields = names;
    forgetTexts();
    reread(false);
}

void TIBTable::setReadOnly(bool v)
{
    m_readOnly = v;
    setReadOnlyDataSet(v);
}

// The texts are forgotten even while filtering is off, but only an active filter leads to a
// reread.
void TIBTable::setFilter(const QString& text)
{
    if (text == Filter()) return;
    db::TDataSet::setFilter(text);
    forgetTexts();
    if (Filtered()) reread(true);
}

void TIBTable::setFiltered(bool value)
{
    if (value == Filtered()) return;
    db::TDataSet::setFiltered(value);
    forgetTexts();
    reread(true);
}

bool TIBTable::setSpecialProperty(const QByteArray& name, const QVariant& value)
{
    return TIBCustomDataSet::setSpecialProperty(name, value);
}

// Puts a name into SQL quotes, doubling those inside: A"B becomes "A""B". Quoted names are
// case-sensitive in Firebird, so callers raise hand-written field names to upper case first, while
// names described by the server are used as they stand.
QString TIBTable::quoted(const QString& name)
{
    QString n = name;
    n.replace(u'"', QLatin1String("\"\""));
    return u'"' + n + u'"';
}

QString TIBTable::quotedTable() const
{
    if (m_tableName.isEmpty()) throw rtl::EDatabaseError(QStringLiteral("Table name is missing"));
    return quoted(m_tableName);
}

// Drops the select, order, column, insert and update texts together, since they are built from one
// another. The note about the master source lets checkTexts see later whether one has come or
// gone.
void TIBTable::forgetTexts()
{
    m_texts = Texts();
    m_texts.master = m_masterLink.DataSource() != nullptr;
}

void TIBTable::checkTexts() const
{
    // A master source that goes away by itself (freed) changes the conditions too.
    if (m_texts.master != (m_masterLink.DataSource() != nullptr)) {
        m_texts = Texts();
        m_texts.master = m_masterLink.DataSource() != nullptr;
    }
}

// Builds the conditions and their parameter values in one pass and keeps them until forgetTexts.
// They must stay a pair: the number and order of ? marks in the conditions has to match what
// selectParams delivers.
const TIBTable::Texts& TIBTable::texts() const
{
    checkTexts();
    if (m_texts.names) return m_texts;
    Texts& t = m_texts;
    t.masterFields = splitNames(m_masterFields);
    QStringList detail = splitNames(m_indexFieldNames);
    // Index fields pair with master fields by position: "DOC_ID;LINE" against master "ID" links
    // DOC_ID to ID and leaves LINE for the order only. If there are fewer index fields than master
    // fields, the master's names are used for both sides.
    if (detail.size() < t.masterFields.size()) detail = t.masterFields;
    t.detailFields = detail.mid(0, t.masterFields.size());
    t.filterParams.clear();
    if (Filtered() && !Filter().trimmed().isEmpty()) {
        // "Column = whole number" goes as a parameter: one prepared select serves every value.
        QVariant value;
        const QString column = integerFilterColumn(value);
        if (!column.isEmpty()) {
            t.conditions.append(u'(' + column + QLatin1String(" = ?)"));
            t.filterParams.append(value);
        } else {
            // The brackets keep a filter such as "A = 1 OR B = 2" together when further conditions
            // are joined to it with AND.
            t.conditions.append(u'(' + Filter() + u')');
        }
    }
    // The link conditions follow the filter, and selectParams appends the master values in the
    // same order.
    if (m_masterLink.DataSource())
        for (const QString& f : t.detailFields) t.conditions.append(quoted(f.toUpper()) + QLatin1String(" = ?"));
    t.names = true;
    return t;
}

// Recognises a filter of the form "kind = 3" and returns the column in upper case with the number
// in value: KIND and 3. An empty result means that the filter is to be used as written. At most 18
// digits are accepted, which always fit into qint64.
QString TIBTable::integerFilterColumn(QVariant& value) const
{
    static const QRegularExpression simple(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9_$]*)\\s*=\\s*(-?[0-9]{1,18})\\s*$"));
    const QRegularExpressionMatch m = simple.match(Filter());
    if (!m.hasMatch()) return {};
    const QString column = m.captured(1).toUpper();
    const qint64 number = m.captured(2).toLongLong();
    // The column's type decides how the number is bound, so it has to be known. Before the select
    // was first described the list is empty and the filter goes out as literal text.
    for (const db::TFieldDef& def : m_fieldDefs) {
        if (def.Name != column) continue;
        // A number the column cannot hold matches no row as a literal, but would not bind.
        switch (def.DataType) {
        case db::ftSmallint:
            if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max()) return {};
            value = int(number);
            return column;
        case db::ftInteger:
            if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max()) return {};
            value = int(number);
            return column;
        case db::ftLargeint:
            value = qlonglong(number);
            return column;
        // A column of another type, a scaled decimal for example, keeps the comparison as the
        // server reads it from the text.
        default:
            return {};
        }
    }
    return {};
}

QStringList TIBTable::detailFields() const { return texts().detailFields; }

QStringList TIBTable::conditions() const { return texts().conditions; }

// Finds the order in three steps: the given index fields, then the segments of the named index,
// then the primary key. The result is empty for a table without a primary key when nothing else
// was set.
QStringList TIBTable::orderFields()
{
    QStringList fields = splitNames(m_indexFieldNames);
    if (fields.isEmpty() && !m_indexName.isEmpty()) {
        fb::Statement& st = cached(QStringLiteral(
            "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ? "
            "ORDER BY RDB$FIELD_POSITION"));
        st.open(transaction().handle(), {m_indexName});
        QVariantList row;
        while (st.fetch(row)) fields.append(row.value(0).toString());
        // The statement stays in the cache for the next call, so its cursor is closed as soon as
        // the names are read.
        st.close();
        if (fields.isEmpty())
            throw rtl::EDatabaseError(QStringLiteral("Index '%1' not found").arg(m_indexName));
    }
    // Makes sure a database is assigned and open before Database() is dereferenced in the next
    // condition.
    if (fields.isEmpty()) ensureReady();
    if (fields.isEmpty() && !Database()->knownPrimaryKey(m_tableName, &fields)) {
        // Without an order of its own a table comes in the order of its primary key, if any.
        fb::Statement& st = cached(QStringLiteral(
            "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
            "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
            "WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
            "ORDER BY S.RDB$FIELD_POSITION"));
        st.open(transaction().handle(), {m_tableName});
        QVariantList row;
        while (st.fetch(row)) fields.append(row.value(0).toString());
        st.close();
        // The answer is stored with the database, an empty one included, so other tables on that
        // database can use it.
        Database()->rememberPrimaryKey(m_tableName, fields);
    }
    return fields;
}

// Yields, for a filter and a master link, something like SELECT "T".*, "T".RDB$DB_KEY FROM "T"
// WHERE (KIND = ?) AND "DOC_ID" = ? ORDER BY "ID". The row key must stay last: other methods look
// for it at index m_fieldDefs.size().
QString TIBTable::selectSql()
{
    checkTexts();
    if (!m_texts.select.isEmpty()) return m_texts.select;
    const QString table = quotedTable();
    QString sql = QStringLiteral("SELECT %1.*, %1.RDB$DB_KEY FROM %1").arg(table);
    const QStringList where = conditions();
    if (!where.isEmpty()) sql += QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    sql += orderClause();
    m_texts.select = sql;
    return sql;
}

// hasOrder is kept apart from the text because an empty order is a valid result too and should not
// be worked out again.
QString TIBTable::orderClause()
{
    checkTexts();
    if (m_texts.hasOrder) return m_texts.order;
    QStringList order;
    for (const QString& f : orderFields()) order.append(quoted(f.toUpper()));
    m_texts.order = order.isEmpty() ? QString() : QLatin1String(" ORDER BY ") + order.join(QLatin1String(", "));
    m_texts.hasOrder = true;
    return m_texts.order;
}

// Returns the filter value, if any, followed by one value for each linked field. When the master
// is closed or empty the linked values are invalid, which InternalOpen takes as a sign to open
// without rows.
QVariantList TIBTable::selectParams()
{
    const Texts& t = texts();
    QVariantList values = t.filterParams;  // in the order of the conditions
    if (!m_masterLink.DataSource()) return values;
    db::TDataSet* master = m_masterLink.DataSet();
    const QStringList& masterFields = t.masterFields;
    for (int i = 0; i < t.detailFields.size(); ++i) {
        QVariant v;
        if (master && master->Active() && !master->IsEmpty()) v = toParam(master->FieldByName(masterFields[i])->Value());
        values.append(v);
    }
    return values;
}

// Keeps one prepared statement for each text. The map holds shared pointers, so a returned
// reference stays valid while other statements are added, but not past freeStatements. An entry
// that is no longer prepared is replaced.
fb::Statement& TIBTable::cached(const QString& sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end() && it.value()->prepared()) return *it.value();
    auto st = std::make_shared<fb::Statement>();
    st->prepare(attachment(), transaction().handle(), sql);
    m_statements.insert(sql, st);
    return *st;
}

void TIBTable::freeStatements()
{
    m_statements.clear();
    // A new attachment may find other indexes and keys: the texts are made again.
    forgetTexts();
}

QStringList TIBTable::writableColumns() const
{
    QStringList cols;
    for (const TFieldDef& d : m_fieldDefs) cols.append(d.Name);
    return cols;
}

// The insert and update texts list these columns, so they are dropped when the list is rebuilt. A
// difference in number from m_fieldDefs shows that it has to be.
const QStringList& TIBTable::quotedColumns() const
{
    checkTexts();
    if (m_texts.columns.size() != m_fieldDefs.size()) {
        m_texts.columns.clear();
        m_texts.updates.clear();
        m_texts.insert.clear();
        for (const QString& c : writableColumns()) m_texts.columns.append(quoted(c));
    }
    return m_texts.columns;
}

// The fresh select will deliver rows inserted earlier by itself, so their keys are forgotten.
// m_readParams keeps the values the rows are read for, and the master handler compares against
// them to avoid a needless reread.
void TIBTable::InternalOpen()
{
    m_inserted.clear();
    m_readParams = selectParams();
    // A detail whose master has no key (closed, empty, a null key) matches no row: "= NULL" is
    // never true, so the server is not asked.
    if (m_masterLink.DataSource())
        for (const QVariant& v : m_readParams)
            if (!v.isValid() || v.isNull()) {
                openEmpty();
                return;
            }
    TIBCustomDataSet::InternalOpen();
}

// A row posted here while the cursor is open can turn up again in the fetch, so rows whose key is
// in m_inserted are dropped. The result still tells whether the cursor has more: a call for 50
// rows may add 49 and return true.
bool TIBTable::InternalFetch(QVector<Row>& rows, int count)
{
    const int key = int(m_fieldDefs.size());
    const int before = int(rows.size());
    const bool more = TIBCustomDataSet::InternalFetch(rows, count);
    if (!m_inserted.isEmpty())
        for (int i = int(rows.size()) - 1; i >= before; --i)
            if (m_inserted.contains(rows[i].value(key).toByteArray())) rows.remove(i);
    return more;
}

// Writes one row, by insert or by update on its key. quotedCols refers into m_texts, so nothing on
// the way may call forgetTexts.
void TIBTable::InternalPost(Row& row, const Row& oldRow, bool inserting)
{
    const QStringList& quotedCols = quotedColumns();
    const int count = int(quotedCols.size());
    const int keyCol = int(m_fieldDefs.size());
    QVariantList values;
    values.reserve(count + 1);
    if (inserting) {
        for (int i = 0; i < count; ++i) values.append(toParam(row.value(i)));
        if (m_texts.insert.isEmpty()) {
            QStringList marks;
            for (int i = 0; i < count; ++i) marks.append(QStringLiteral("?"));
            m_texts.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING RDB$DB_KEY")
                                 .arg(quotedTable(), quotedCols.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
        fb::Statement& st = cached(m_texts.insert);
        const QVariantList back = st.execute(transaction().handle(), values);
        // The key made by the server goes into the hidden place behind the columns. A later update
        // or delete of this row needs it there, and InternalFetch needs it in m_inserted.
        if (row.size() <= keyCol) row.resize(keyCol + 1);
        row[keyCol] = back.value(0);
        m_inserted.insert(back.value(0).toByteArray());
        return;
    }
    // Only the columns whose values changed are written: an unchanged blob keeps its id. A row
    // posted unchanged is written whole, as it always was (its lock and its check stay).
    quint64 changed = 0;
    // The changed columns are kept as bits of a 64-bit number, which also serves as the key of the
    // cached update text. With more columns the row is written whole, and no shift by 64 or more,
    // which C++ leaves undefined, is made.
    const bool byColumn = count <= 64;
    if (byColumn)
        for (int i = 0; i < count; ++i)
            if (!(row.value(i) == oldRow.value(i)) || row.value(i).isNull() != oldRow.value(i).isNull())
                changed |= quint64(1) << i;
    // Changes in the second and third column give binary 110, so 6, and an UPDATE that sets those
    // two. No change, or more than 64 columns, ends here with all bits set, the entry for the full
    // update.
    if (changed == 0) changed = ~quint64(0);
    QString& text = m_texts.updates[changed];
    if (text.isEmpty()) {
        QStringList sets;
        for (int i = 0; i < count; ++i)
            if (!byColumn || (changed >> i) & 1) sets.append(quotedCols[i] + QLatin1String(" = ?"));
        // The returned key (null when no row was written) answers in the same call as the write.
        text = QStringLiteral("UPDATE %1 SET %2 WHERE RDB$DB_KEY = ? RETURNING RDB$DB_KEY")
                   .arg(quotedTable(), sets.join(QLatin1String(", ")));
    }
    // Must pick the columns by the same test and in the same order as the SET list, as values are
    // bound by position. The key comes last, for the mark in WHERE, and is taken from oldRow.
    for (int i = 0; i < count; ++i)
        if (!byColumn || (changed >> i) & 1) values.append(toParam(row.value(i)));
    fb::Statement& st = cached(text);
    values.append(oldRow.value(keyCol));
    if (st.execute(transaction().handle(), values).value(0).isNull())
        throw rtl::EDatabaseError(QStringLiteral("Record not found or changed by another user"));
}

// Works like the update: the returned key is null when no row was deleted, and that is reported as
// an error.
void TIBTable::InternalDelete(const Row& row)
{
    fb::Statement& st = cached(QStringLiteral("DELETE FROM %1 WHERE RDB$DB_KEY = ? RETURNING RDB$DB_KEY").arg(quotedTable()));
    if (st.execute(transaction().handle(), {row.value(int(m_fieldDefs.size()))}).value(0).isNull())
        throw rtl::EDatabaseError(QStringLiteral("Record not found or changed by another user"));
}

// Tells whether at least one row meets the conditions, reading no more than one. where must not be
// empty, since the text always contains WHERE.
bool TIBTable::anyRow(const QStringList& where, const QVariantList& params)
{
    fb::Statement& st = cached(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2")
                                   .arg(quotedTable(), where.join(QLatin1String(" AND "))));
    st.open(transaction().handle(), params);
    QVariantList row;
    const bool any = st.fetch(row);
    st.close();
    return any;
}

// Adds one condition for each searched field to lists the caller has already filled. For values 5
// and null on A and B it adds "A" = ? and "B" IS NULL but only the parameter 5, as "= NULL" would
// never match. It returns false when a field is not a data field and so has no column; the lists
// may then be partly extended and must not be used.
bool TIBTable::keyConditions(const QList<db::TField*>& fields, const QVariantList& values, QStringList& where,
                             QVariantList& params) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i]->FieldKind() != db::fkData) return false;
        const QVariant v = values.value(i);
        const QString col = quoted(m_fieldDefs.value(fields[i]->columnIndex()).Name);
        if (!v.isValid() || v.isNull()) {
            where.append(col + QLatin1String(" IS NULL"));
        } else {
            where.append(col + QLatin1String(" = ?"));
            params.append(v);
        }
    }
    return true;
}

// False is a firm no from the server. True means that a row exists or that the question could not
// be put in SQL.
bool TIBTable::InternalLocateProbe(const QList<db::TField*>& fields, const QVariantList& values)
{
    QStringList where = conditions();
    QVariantList params = selectParams();
    if (!keyConditions(fields, values, where, params)) return true;  // only the rows can tell
    return anyRow(where, params);
}

// Returns 1 with the row filled in, 0 when no row matches, and -1 when the search cannot be
// expressed in SQL. The table's own conditions are included, so a row outside the filter or the
// master link is not found.
int TIBTable::InternalLocateRow(const QList<db::TField*>& fields, const QVariantList& values, Row& row)
{
    QStringList where = conditions();
    QVariantList params = selectParams();
    if (!keyConditions(fields, values, where, params)) return -1;
    // The same columns and order as the table's own select, so the first match is the one a
    // search through the rows would meet first.
    QString sql = QStringLiteral("SELECT FIRST 1 %1.*, %1.RDB$DB_KEY FROM %1 WHERE %2")
                      .arg(quotedTable(), where.join(QLatin1String(" AND ")));
    fb::Statement& st = cached(sql + orderClause());
    st.open(transaction().handle(), params);
    QVariantList found;
    const bool any = st.fetch(found);
    st.close();
    if (!any) return 0;
    row = toRow(std::move(found));
    return 1;
}

// Compares the hidden keys only, so two copies of a row count as the same even when their column
// values differ.
bool TIBTable::InternalSameRow(const Row& a, const Row& b) const
{
    const int key = int(m_fieldDefs.size());
    return a.value(key) == b.value(key);
}

// Asks the server whether the row with this key meets the table's current filter and master link.
// A row without a key counts as outside the result.
bool TIBTable::InternalRowInResult(const Row& old)
{
    const QVariant key = old.value(int(m_fieldDefs.size()));
    if (!key.isValid() || key.isNull()) return false;
    QStringList where = conditions();
    where.prepend(QStringLiteral("RDB$DB_KEY = ?"));
    QVariantList params = selectParams();
    // The key condition was put first in where, so its value must come first here as well.
    params.prepend(key);
    return anyRow(where, params);
}

}  // namespace ibx
