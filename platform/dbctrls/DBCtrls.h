#pragma once
// Data-aware controls: each shows (and, where it can, edits) one field of a data source's current
// row, by field name, and reloads on every move and every change of that field. A freed data
// source or data set is let go of (the control then shows nothing).
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QTextEdit>
#include <functional>
#include <memory>
#include <vector>

#include "db/DB.h"
#include "dbctrls/DBTypes.h"
#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"

#define DBCTRLS_FIELD_PROPERTIES                                                   \
    Q_PROPERTY(db::TDataSource* DataSource READ DataSource WRITE setDataSource)    \
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)

namespace dbctrls {

// The binding every single-field control shares: a data source and a field of its data set by
// name. Each class publishes it with DBCTRLS_FIELD_PROPERTIES.
class TFieldControl {
public:
    db::TDataSource* DataSource() const { return m_link.DataSource(); }
    void setDataSource(db::TDataSource* source);
    QString DataField() const { return m_link.FieldName(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    db::TField* Field() const { return m_link.Field(); }

protected:
    TFieldControl() = default;
    ~TFieldControl() = default;
    // A source switched to another open data set leaves the link on a field of the old one:
    // looks the field up again and returns true (the link then reloaded the control itself).
    bool rebindIfStale();

    db::TFieldDataLink m_link;
};

// The edit of one field. A key that would change the text first puts the row into edit state
// (refused when the row cannot be edited); the change event comes after the text changed and
// before it is written into the field, which happens when the row is saved or the focus moves
// to another control. Loading the field into the box (a move, a saved row, a changed field, Esc)
// runs the change event only when it changes the text, with box and field then equal. Without a
// MaxLength of its own the box takes at most the field's size in characters.
class TDBEdit : public vcl::TCustomEdit, public TFieldControl {
    Q_OBJECT
    DBCTRLS_FIELD_PROPERTIES
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    Q_INVOKABLE explicit TDBEdit(QObject* owner);

    bool ReadOnly() const { return m_link.ReadOnly(); }
    void setReadOnly(bool readOnly);

protected:
    bool EditCanModify() override;
    void Change() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void loadFromField();
    void writeToField();

    bool m_loading = false;
};

// A read-only view of a text column: an RTF document, else plain text; a null column gives an
// empty view, content that loads neither way shows "(Failed to Load Stream)". Lines wrap at
// the view's width; scroll bars (ScrollBars) show only when the text does not fit. Its text
// can be selected and copied, never changed.
class TDBRichEdit : public QTextEdit, public vcl::TControl, public TFieldControl {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    DBCTRLS_FIELD_PROPERTIES
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(vcl::TScrollStyle ScrollBars READ ScrollBars WRITE setScrollBars)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)
    Q_PROPERTY(vcl::TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
public:
    Q_INVOKABLE explicit TDBRichEdit(QObject* owner);

    // The view never writes its column; the setting is kept for the form.
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    vcl::TScrollStyle ScrollBars() const { return m_scrollBars; }
    void setScrollBars(vcl::TScrollStyle style);
    bool WordWrap() const { return lineWrapMode() != QTextEdit::NoWrap; }
    void setWordWrap(bool wrap);
    vcl::TBorderStyle BorderStyle() const { return frameShape() == QFrame::NoFrame ? vcl::bsNone : vcl::bsSingle; }
    void setBorderStyle(vcl::TBorderStyle style);

    // What the view shows for `bytes`, as the column would load.
    void loadText(const QByteArray& bytes);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A document made from some bytes, kept to be shown again (bytes null: changed since).
    struct KeptDocument {
        QByteArray bytes;
        QTextDocument* document;
    };

    void loadFromField();
    QTextDocument* takeKept(const QByteArray& bytes);
    QTextDocument* makeDocument(const QByteArray& bytes);
    void showDocument(QTextDocument* doc, const QByteArray& bytes);
    void forget(QTextDocument* doc);
    void dropKept();

    // Most recently shown first; the first is the one shown (unless someone set another).
    std::vector<KeptDocument> m_kept;
    bool m_building = false;
    bool m_readOnly = false;
    vcl::TScrollStyle m_scrollBars = vcl::ssNone;
};

// A picture column: a Windows bitmap (see loadBitmap), drawn stretched over the inner area
// (Stretch), centred (Center) or at its top-left; a null or empty column leaves the area in the
// control's colour. A column that is no bitmap shows nothing and reports
// "Bitmap image is not valid" in the error box; its data stay untouched.
class TDBImage : public QFrame, public vcl::TControl, public TFieldControl {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    DBCTRLS_FIELD_PROPERTIES
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
    Q_PROPERTY(bool Center READ Center WRITE setCenter)
    Q_PROPERTY(vcl::TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
public:
    Q_INVOKABLE explicit TDBImage(QObject* owner);

    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Stretch() const { return m_stretch; }
    void setStretch(bool stretch);
    bool Center() const { return m_center; }
    void setCenter(bool center);
    vcl::TBorderStyle BorderStyle() const { return frameShape() == QFrame::NoFrame ? vcl::bsNone : vcl::bsSingle; }
    void setBorderStyle(vcl::TBorderStyle style);

    // The picture shown (null when none).
    const QImage& Picture() const { return m_picture; }
    // Where the picture is drawn, in the control's coordinates.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadFromField();

    QImage m_picture;
    QByteArray m_pictureBytes;  // what m_picture was decoded from (null: nothing)
    bool m_readOnly = false;
    bool m_stretch = false;
    bool m_center = true;
};

// A list of the rows of a list data set, showing ListField, with the row whose KeyField equals
// the data field's value highlighted. In lookup mode (DataField names a lookup field) the list
// is the lookup field's data set, key and result column, and a pick writes the key field the
// lookup is keyed on. A pick (click, arrows, Page Up/Down, Home/End, typing the beginning of a
// text) puts the row into edit state and writes the picked key through the field, storing
// nothing. The height is cut to whole rows.
class TDBLookupListBox : public QAbstractScrollArea, public vcl::TControl, public TFieldControl {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    DBCTRLS_FIELD_PROPERTIES
    Q_PROPERTY(db::TDataSource* ListSource READ ListSource WRITE setListSource)
    Q_PROPERTY(QString ListField READ ListField WRITE setListField)
    Q_PROPERTY(QString KeyField READ KeyField WRITE setKeyField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    Q_INVOKABLE explicit TDBLookupListBox(QObject* owner);
    ~TDBLookupListBox() override;

    db::TDataSource* ListSource() const { return m_listSource; }
    void setListSource(db::TDataSource* source);
    QString ListField() const { return m_listFieldName; }
    void setListField(const QString& name);
    QString KeyField() const { return m_keyFieldName; }
    void setKeyField(const QString& name);
    bool ReadOnly() const { return m_link.ReadOnly(); }
    void setReadOnly(bool readOnly) { m_link.setReadOnly(readOnly); }

    // The rows as listed, the highlighted one (-1 when none) and the current key.
    int ItemCount() const { return int(m_texts.size()); }
    QString ItemText(int row) const { return m_texts.value(row); }
    int SelectedIndex() const { return m_selected; }
    QVariant KeyValue() const;
    int RowHeight() const;
    int VisibleRows() const;
    int TopRow() const;
    // The row under a point of the list (in the control's coordinates), -1 when none.
    int rowAt(const QPoint& point) const;
    QRect rowRect(int row) const;  // in the control's coordinates

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class ListLink;
    void bindList();
    void loadList();
    void showKey();
    void pick(int row);
    void search(const QString& typed);
    void cutHeight();
    void updateScrollRange();
    void makeVisible(int row);
    db::TField* writtenField() const;

    std::unique_ptr<ListLink> m_listLink;
    QPointer<db::TDataSource> m_listSource;
    db::TDataSource* m_lookupSource = nullptr;  // the lookup field's data set, owned
    QString m_listFieldName;
    QString m_keyFieldName;
    QVariantList m_keys;
    QStringList m_texts;
    int m_selected = -1;
    QString m_searchText;
    QElapsedTimer m_searchClock;
    bool m_cutting = false;
};

// Buttons that move through a data set and save its row: first, prior, next, last, save. They
// take no focus and have no keyboard access. First and prior are enabled unless the data set is
// at its beginning, next and last unless it is at its end, save only while the row is in edit
// state; all are disabled without an open data set.
class TDBNavigator : public QWidget, public vcl::TControl {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    Q_PROPERTY(db::TDataSource* DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(dbctrls::TButtonSet VisibleButtons READ VisibleButtons WRITE setVisibleButtons)
public:
    Q_INVOKABLE explicit TDBNavigator(QObject* owner);
    ~TDBNavigator() override;

    db::TDataSource* DataSource() const;
    void setDataSource(db::TDataSource* source);
    TButtonSet VisibleButtons() const { return m_visible; }
    void setVisibleButtons(TButtonSet buttons);

    // Does what the button does: the data set's First, Prior, Next, Last or Post.
    void BtnClick(TNavigateBtn button);
    // The widget of a button (for its state and place), nullptr when it does not show.
    QAbstractButton* button(TNavigateBtn button) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class NavLink;
    class NavButton;
    void layoutButtons();
    void updateButtons();

    std::unique_ptr<NavLink> m_link;
    QList<NavButton*> m_buttons;  // one per kind, in order
    TButtonSet m_visible = TButtonSet(nbFirst | nbPrior | nbNext | nbLast | nbPost);
};

}  // namespace dbctrls

#include "dbctrls/DBGrids.h"
