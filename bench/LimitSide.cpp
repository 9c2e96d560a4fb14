// The physical limit: one connection, one transaction, every statement prepared once and run
// with new values, each row fetched only when the result needs it, each blob read once by id.
#include <QHash>
#include <QVariant>
#include <map>
#include <vector>

#include "Sides.h"
#include "fbclient/Client.h"

namespace bench {

namespace {

// A row of the question join with its blobs kept as ids, so that loading all questions for a new
// sheet reads no text or image.
struct Question {
    int noPreg = 0;
    // 0 when the join found no block, since toInt() of a null gives 0; show() then skips the
    // block's blobs.
    int instruccion = 0;
    QVariant texto, instImg, pregunta, pregImg;  // blob ids (or null)
    QString respuesta;
};

// The RDB$DB_KEY locates the record itself, so answer() updates the row without searching by file
// and question number.
struct SheetRow {
    int noPreg = 0;
    QByteArray dbKey;
};

// startUp() must come first, as the other steps use its connection and transaction, and
// prepareSheet() must come before answer(), which needs a current row and question. Statements for
// searching, seating and answering are prepared at first use and kept until shutDown().
class LimitSide : public Side {
public:
    LimitSide(const Connection& c, int visibleSearchRows) : m_conn(c), m_visibleRows(visibleSearchRows) {}
    // After an explicit shutDown() the pointers are already null, so this second call commits
    // nothing.
    ~LimitSide() override { shutDown(); }

    void startUp() override
    {
        m_att = std::make_unique<fb::Attachment>();
        m_att->connect(m_conn.database, m_conn.user, m_conn.password);
        m_tra = std::make_unique<fb::Transaction>();
        m_tra->start(*m_att);
        // The questions, fetched as far as needed; the first one shown brings its options.
        prepare(m_questions,
                "SELECT D1.Instruccion, D1.Texto, D1.Imagen, D.NoPreg, D.Pregunta, D.Imagen, D.Respuesta "
                "FROM Preguntas D LEFT JOIN Instrucciones D1 ON (D1.Instruccion = D.Instruccion) "
                "ORDER BY D.NoPreg, D1.Instruccion");
        m_questions->open(*m_tra);
        m_questionsDone = false;
        m_loaded.clear();
        m_byNumber.clear();
        m_current = -1;
        // One row is enough for the first screen; the cursor stays open, and show() and
        // prepareSheet() continue from where it stands.
        fetchQuestion();
        prepare(m_options, "SELECT NOPREG, NOOPCION, TEXTO FROM OPCIONES WHERE NOPREG = ?");
        if (!m_loaded.empty()) readOptions(m_loaded.front().noPreg);
        prepare(m_person,
                "SELECT DISTINCT Nficha, Apaterno, Amaterno, Nombre FROM alumnos WHERE (Nficha = ?) "
                "ORDER BY Nficha, Apaterno, Amaterno, Nombre");
        // Generated file numbers start at 1, so in such a database this runs the query and finds
        // nobody.
        lookUp(QStringLiteral("0"));
        // The answer table over all rows: its first row.
        prepare(m_answers, "SELECT NFICHA, NOPREG, RESPUESTA, VALIDO, RDB$DB_KEY FROM RESPUESTAS");
        m_answers->open(*m_tra);
        QVariantList row;
        m_answers->fetch(row);
    }

    void shutDown() override
    {
        // Statements depend on the connection, so they are released first, then the transaction is
        // committed and dropped, and the attachment goes last.
        for (auto* st : {&m_questions, &m_options, &m_person, &m_answers, &m_search, &m_exists, &m_insert,
                         &m_sheet, &m_check, &m_update})
            st->reset();
        if (m_tra && m_tra->active()) m_tra->commit();
        m_tra.reset();
        m_att.reset();
        m_blobs.clear();
    }

    void lookUp(const QString& digits) override
    {
        // Text that is no number becomes 0 through toInt() and is looked up like any other number.
        m_person->open(*m_tra, {digits.trimmed().toInt()});
        QVariantList row;
        m_found = m_person->fetch(row);
        if (m_found) m_names = row.at(3).toString();
        m_person->close();
    }
    bool found() const override { return m_found; }

    void search(const QString& prefix) override
    {
        if (!m_search)
            prepare(m_search,
                    "SELECT DISTINCT Nficha, Apaterno, Amaterno, Nombre FROM alumnos "
                    "WHERE Apaterno LIKE ? AND Amaterno LIKE ? AND Nombre LIKE ? "
                    "ORDER BY Apaterno, Amaterno, Nombre, Nficha");
        // A search leaves its cursor open after the visible rows, so it has to be closed before
        // the statement can run with the next prefix.
        if (m_search->cursorOpen()) m_search->close();
        m_search->open(*m_tra, {prefix + u'%', QStringLiteral("%"), QStringLiteral("%")});
        QVariantList row;
        // The body is empty because fetching is the whole work; the loop ends early when fewer
        // rows match.
        for (int i = 0; i < m_visibleRows && m_search->fetch(row); ++i) {}
    }
    void afterSearches() override
    {
        if (m_search && m_search->cursorOpen()) m_search->close();
    }

    void prepareSheet(int nficha) override
    {
        // The three statements are prepared together, so testing one stands for all.
        if (!m_exists) {
            prepare(m_exists, "SELECT FIRST 1 1 FROM RESPUESTAS WHERE NFICHA = ?");
            prepare(m_insert, "INSERT INTO RESPUESTAS (NFICHA, NOPREG) VALUES (?, ?)");
            prepare(m_sheet, "SELECT NOPREG, RDB$DB_KEY FROM RESPUESTAS WHERE NFICHA = ?");
        }
        m_exists->open(*m_tra, {nficha});
        QVariantList row;
        const bool has = m_exists->fetch(row);
        m_exists->close();
        if (!has) {
            // A new sheet needs a row for each question, so the cursor is read to its end. For
            // later new students m_loaded is already complete and the loop ends at once.
            while (fetchQuestion()) {}
            for (const Question& q : m_loaded) m_insert->execute(*m_tra, {nficha, q.noPreg});
        }
        m_rows.clear();
        // The transaction sees its own inserts, so a new sheet and an old one are read the same
        // way.
        m_sheet->open(*m_tra, {nficha});
        while (m_sheet->fetch(row)) m_rows.push_back({row.at(0).toInt(), row.at(1).toByteArray()});
        m_sheet->close();
        m_row = 0;
        if (!m_rows.empty()) show(m_rows.front().noPreg);
    }

    void answer(QChar letter) override
    {
        if (!m_check) {
            prepare(m_check, "SELECT 1 FROM OPCIONES WHERE NOPREG = ? AND NOOPCION = ?");
            prepare(m_update, "UPDATE RESPUESTAS SET RESPUESTA = ?, VALIDO = ? WHERE RDB$DB_KEY = ?");
        }
        // at() throws std::out_of_range when no sheet with rows has been prepared.
        const SheetRow& r = m_rows.at(m_row);
        m_check->open(*m_tra, {r.noPreg, QString(letter)});
        QVariantList row;
        const bool option = m_check->fetch(row);
        m_check->close();
        // A letter that is no option leaves both the row and the position unchanged.
        if (!option) return;
        // The correct key comes from the question last shown, already in memory, so grading costs
        // no query.
        const QString grade = m_loaded.at(m_current).respuesta == QString(letter) ? QStringLiteral("T") : QStringLiteral("F");
        m_update->execute(*m_tra, {QString(letter), grade, r.dbKey});
        // On a sheet of 100 rows, the answer at index 98 moves to 99; the answer at 99 commits and
        // the position stays there.
        if (m_row + 1 < int(m_rows.size())) {
            ++m_row;
            show(m_rows.at(m_row).noPreg);
        } else {
            // Retaining keeps the transaction context, so the open question cursor still works for
            // the next student.
            m_tra->commitRetaining();
        }
    }

    int currentQuestion() const override { return m_rows.empty() ? -1 : m_rows.at(m_row).noPreg; }

private:
    void prepare(std::unique_ptr<fb::Statement>& st, const char* sql)
    {
        st = std::make_unique<fb::Statement>();
        st->prepare(*m_att, *m_tra, QString::fromUtf8(sql));
    }

    // Appends the next question to m_loaded and returns false at the end; m_questionsDone keeps
    // later calls from fetching past it.
    bool fetchQuestion()
    {
        if (m_questionsDone) return false;
        QVariantList row;
        if (!m_questions->fetch(row)) {
            m_questionsDone = true;
            return false;
        }
        // The select order differs from the struct order: columns 0 to 2 belong to the instruction
        // block, 3 is the question number and 4 to 6 are the question's own.
        Question q{row.at(3).toInt(), row.at(0).toInt(), row.at(1), row.at(2), row.at(4), row.at(5), row.at(6).toString()};
        // The size before push_back is the slot this row is about to take; a repeated number keeps
        // its first slot.
        m_byNumber.emplace(q.noPreg, int(m_loaded.size()));
        m_loaded.push_back(std::move(q));
        return true;
    }

    // Runs each time a question is shown, unlike the blobs, which are cached.
    void readOptions(int noPreg)
    {
        m_options->open(*m_tra, {noPreg});
        QVariantList row;
        m_optionTexts.clear();
        while (m_options->fetch(row)) m_optionTexts << row.at(2).toString();
        m_options->close();
    }

    void readBlob(const QVariant& id)
    {
        // A null column carries no BlobQuad and ends here.
        if (id.metaType() != QMetaType::fromType<fb::BlobQuad>()) return;
        const auto quad = id.value<fb::BlobQuad>();
        // Both halves of the id form one key: high 1 and low 5 give 4294967301. The high half is
        // widened before the shift so its bits are not lost.
        const quint64 key = (quint64(quad.high) << 32) | quad.low;
        if (!m_blobs.contains(key)) m_blobs.insert(key, m_att->readBlob(*m_tra, quad));
    }

    // The question of an answer row on screen: its options and, when first shown, its texts and images.
    void show(int noPreg)
    {
        // With only question 1 loaded, asking for 5 fetches four more rows; asking again is a map
        // lookup. An unknown number reads the cursor to its end and changes nothing on screen.
        auto it = m_byNumber.find(noPreg);
        while (it == m_byNumber.end() && fetchQuestion()) it = m_byNumber.find(noPreg);
        if (it == m_byNumber.end()) return;
        m_current = it->second;
        // This reference holds only while m_loaded does not grow, so nothing below may call
        // fetchQuestion().
        const Question& q = m_loaded.at(m_current);
        readOptions(q.noPreg);
        if (q.instruccion > 0) {
            readBlob(q.texto);
            readBlob(q.instImg);
        }
        readBlob(q.pregunta);
        readBlob(q.pregImg);
    }

    Connection m_conn;
    int m_visibleRows;
    std::unique_ptr<fb::Attachment> m_att;
    std::unique_ptr<fb::Transaction> m_tra;
    std::unique_ptr<fb::Statement> m_questions, m_options, m_person, m_answers, m_search, m_exists, m_insert,
        m_sheet, m_check, m_update;
    std::vector<Question> m_loaded;
    // Question number to index in m_loaded; an index survives the vector's growth, where a pointer
    // would not.
    std::map<int, int> m_byNumber;
    bool m_questionsDone = false;
    int m_current = -1;
    std::vector<SheetRow> m_rows;
    int m_row = 0;
    QHash<quint64, QByteArray> m_blobs;
    QStringList m_optionTexts;
    bool m_found = false;
    QString m_names;
};

}  // namespace

// Nothing connects here; that waits for startUp(), so it can be timed.
std::unique_ptr<Side> makeLimitSide(const Connection& connection, int visibleSearchRows)
{
    return std::make_unique<LimitSide>(connection, visibleSearchRows);
}

}  // namespace bench
