/*
 * Turns a textual form definition into live objects below an existing root. ReadComponent obtains
 * the text, Parser makes a tree of Node, Setting and Value from it, and Builder walks that tree,
 * creating components through the class registry and writing their settings as Qt properties,
 * events or special properties. References to components of the same form are collected while
 * building and resolved afterwards, since they may point forward. Finished roots and references to
 * roots not yet read live in two static containers shared by successive calls, so a form may refer
 * to one that is read later.
 */
#include "Reader.h"

#include <climits>

#include <QFile>
#include <QHash>
#include <QList>
#include <QMetaProperty>
#include <QPointer>
#include <QVariant>
#include <memory>

#include "forms/Component.h"
#include "rtl/SysUtils.h"

namespace forms {

namespace {

// ---------------------------------------------------------------------------------------------
// The parsed definition

struct Value {
    // The kind records how the value was written, not what the property wants; Builder::apply
    // compares the two. It also selects which of the fields below is meaningful, and the others
    // keep their defaults.
    enum Kind { String, Integer, Float, Boolean, Ident, Set, List, Collection, Binary };
    Kind kind = String;
    QString text;                // String, Ident
    qint64 integer = 0;          // Integer
    double real = 0;             // Float
    bool boolean = false;        // Boolean
    QStringList names;           // Set
    QList<Value> items;          // List
    QList<QList<std::pair<QString, Value>>> entries;  // Collection: one list of settings per item
    QByteArray bytes;            // Binary

    // The value as setSpecialProperty and collections receive it.
    QVariant raw() const
    {
        switch (kind) {
        case String:
        case Ident:
            return text;
        case Integer:
            return integer;
        case Float:
            return real;
        case Boolean:
            return boolean;
        case Set:
            return names;
        case List: {
            QStringList strings;
            // Stays true while each item is a string or identifier, and then the result is a plain
            // QStringList: ('a' 'b') gives two strings. One number among them, as in ('a' 5),
            // switches the result to a QVariantList that keeps the item types. An empty list
            // counts as text.
            bool allText = true;
            QVariantList any;
            for (const Value& item : items) {
                allText = allText && (item.kind == String || item.kind == Ident);
                strings << item.text;
                any << item.raw();
            }
            return allText ? QVariant(strings) : QVariant(any);
        }
        case Collection: {
            QVariantList list;
            for (const auto& item : entries) {
                // The map is keyed by setting name, so the order of the settings within an item is
                // lost and a repeated name keeps its last value. The order of the items themselves
                // is kept by the list.
                QVariantMap map;
                for (const auto& [name, value] : item)
                    map.insert(name, value.raw());
                list << map;
            }
            return list;
        }
        case Binary:
            return bytes;
        }
        return {};
    }
};

struct Setting {
    QString name;
    Value value;
    int line = 0;
};

// One object block. Settings and nested blocks are stored apart, so their relative order in the
// text is not kept: the builder applies the settings of a block first and creates its children
// after them.
struct Node {
    QString name;
    QString className;
    int line = 0;
    QList<Setting> settings;
    QList<Node> children;
};

// ---------------------------------------------------------------------------------------------
// Reading the text

class Parser {
public:
    Parser(const QString& text, const QString& form) : m_text(text), m_form(form) {}

    Node parseRoot()
    {
        // Only blanks may follow the closing end of the root block; a second root object in the
        // same text is a syntax error.
        skipBlanks();
        Node root = parseObject();
        skipBlanks();
        if (m_pos < m_text.size())
            syntax(QStringLiteral("end of definition"));
        return root;
    }

    [[noreturn]] void syntax(const QString& expected)
    {
        // The line is taken before the blanks are skipped, so the message names the line where the
        // parser stopped, while the quoted excerpt shows the next visible text, at most 12
        // characters and cut at the line end.
        const int line = m_line;
        skipBlanks();
        const QString found = m_pos < m_text.size() ? m_text.mid(m_pos, 12).section(QLatin1Char('\n'), 0, 0)
                                                    : QStringLiteral("end of definition");
        throw rtl::EReadError(QStringLiteral("Error reading form %1 at line %2: %3 expected but '%4' found")
                                  .arg(m_form, QString::number(line), expected, found));
    }

private:
    // Bounds the nesting of blocks and lists, so that no definition exhausts the stack.
    struct Nesting {
        // The counter is shared by object blocks and values, so a list inside a list inside an
        // object counts three levels. Level 201 throws; the destructor of this guard then does not
        // run, which is harmless because the exception ends the parse.
        explicit Nesting(Parser* p) : parser(p)
        {
            if (++parser->m_depth > 200)
                parser->syntax(QStringLiteral("shallower nesting"));
        }
        ~Nesting() { --parser->m_depth; }
        Parser* parser;
    };

    QChar peek(int ahead = 0) const
    {
        // Past the end this yields a null character, which is no letter, digit or quote, so the
        // scanning loops stop there without a bounds check of their own.
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar();
    }

    void advance()
    {
        // The line count is kept here, so code that moves m_pos directly may only step over
        // characters known not to be a line break.
        if (peek() == QLatin1Char('\n'))
            ++m_line;
        ++m_pos;
    }

    void skipBlanks()
    {
        // The explicit end test is needed because the null character that peek returns past the
        // end would itself count as a blank.
        while (m_pos < m_text.size() && peek().unicode() <= 32)
            advance();
    }

    static bool isHex(QChar c)
    {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    }
    static bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool identPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // A name, possibly dotted (Font.Height, DMPrincipal.sResp).
    QString ident()
    {
        skipBlanks();
        if (!identStart(peek()))
            syntax(QStringLiteral("identifier"));
        const int start = m_pos;
        // A dot belongs to the name only when another name follows it directly. SQL.Strings is
        // read as one name, while in "Font. Height" the name ends before the dot.
        while (identPart(peek()) || (peek() == QLatin1Char('.') && identStart(peek(1))))
            advance();
        return m_text.mid(start, m_pos - start);
    }

    // Tests for a whole word without regard to case and consumes only the blanks before it. The
    // character after the word must not continue a name, so a setting called EndDate is not taken
    // for the end of a block.
    bool atKeyword(const char* keyword)
    {
        skipBlanks();
        const QString word = QString::fromLatin1(keyword);
        if (m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        return !identPart(peek(word.size()));
    }

    void keyword(const char* word)
    {
        if (!atKeyword(word))
            syntax(QStringLiteral("'%1'").arg(QString::fromLatin1(word)));
        // Moving m_pos directly is enough, since the matched word contains no line break.
        m_pos += int(qstrlen(word));
    }

    void symbol(char c)
    {
        skipBlanks();
        if (peek() != QLatin1Char(c))
            syntax(QStringLiteral("'%1'").arg(QLatin1Char(c)));
        advance();
    }

    // Reads one block from its opening word to its end, calling itself for nested blocks. The
    // words object, inherited and inline are accepted alike, and which of them was used is not
    // recorded.
    Node parseObject()
    {
        Node node;
        skipBlanks();
        node.line = m_line;
        if (atKeyword("object"))
            keyword("object");
        else if (atKeyword("inherited"))
            keyword("inherited");
        else if (atKeyword("inline"))
            keyword("inline");
        else
            syntax(QStringLiteral("'object'"));
        node.name = ident();
        // Depth zero means this is the outermost block, whose name replaces the file name in later
        // error messages. The test has to come before the nesting guard below raises the depth.
        if (m_depth == 0)
            m_form = node.name;
        const Nesting nesting(this);
        skipBlanks();
        if (peek() == QLatin1Char(':')) {
            advance();
            node.className = ident();
        } else {
            // Without a colon the single word is the class: "object TPanel" gives className TPanel
            // and an empty name, whereas "object Panel1: TPanel" gives both.
            node.className = node.name;
            node.name.clear();
        }
        for (;;) {
            skipBlanks();
            if (atKeyword("end")) {
                keyword("end");
                return node;
            }
            // Nested blocks must be recognised before settings, because their opening words would
            // otherwise pass as setting names.
            if (atKeyword("object") || atKeyword("inherited") || atKeyword("inline")) {
                node.children << parseObject();
                continue;
            }
            if (m_pos >= m_text.size())
                syntax(QStringLiteral("'end'"));
            node.settings << parseSetting();
        }
    }

    Setting parseSetting()
    {
        Setting setting;
        skipBlanks();
        setting.line = m_line;
        setting.name = ident();
        symbol('=');
        setting.value = parseValue();
        return setting;
    }

    // Joins directly adjacent quoted pieces and character codes until something else follows.
    // 'It''s' gives It's, and 'A'#66#$43 gives ABC. Blanks end the run, and parseValue then looks
    // for a plus sign.
    QString stringPart()
    {
        QString out;
        for (;;) {
            if (peek() == QLatin1Char('\'')) {
                advance();
                for (;;) {
                    // A quoted piece must close on its own line; longer text is written as several
                    // pieces joined by a plus sign.
                    if (m_pos >= m_text.size() || peek() == QLatin1Char('\n'))
                        syntax(QStringLiteral("closing quote"));
                    if (peek() == QLatin1Char('\'')) {
                        if (peek(1) == QLatin1Char('\'')) {
                            out += QLatin1Char('\'');
                            // A doubled quote stands for one quote character. Both are stepped
                            // over together, otherwise the second would be read as the closing
                            // quote.
                            m_pos += 2;
                            continue;
                        }
                        advance();
                        break;
                    }
                    out += peek();
                    advance();
                }
            } else if (peek() == QLatin1Char('#')) {
                advance();
                const int start = m_pos;
                const bool hex = peek() == QLatin1Char('$');
                if (hex)
                    advance();
                while (hex ? isHex(peek()) : peek().isDigit())
                    advance();
                bool ok = false;
                // The slice leaves out the dollar sign of a hexadecimal code. A code without
                // digits or too large for 32 bits makes the conversion fail and is reported.
                const uint code = m_text.mid(start + (hex ? 1 : 0), m_pos - start - (hex ? 1 : 0)).toUInt(&ok, hex ? 16 : 10);
                if (!ok)
                    syntax(QStringLiteral("character code"));
                // Converting from UCS-4 lets a code above 65535 become the surrogate pair that
                // QString needs, where a single QChar could not hold it.
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            } else {
                return out;
            }
        }
    }

    // Chooses the kind of value from its first character. Lists and collections come back here for
    // their contents, and so pass through the nesting guard again.
    Value parseValue()
    {
        const Nesting nesting(this);
        skipBlanks();
        Value v;
        const QChar c = peek();
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            v.kind = Value::String;
            v.text = stringPart();
            // A plus sign continues the string across blanks and line breaks, so a long text can
            // be spread over several lines. Within a list this makes 'a' + 'b' one item and 'a'
            // 'b' two.
            for (;;) {
                skipBlanks();
                if (peek() != QLatin1Char('+'))
                    break;
                advance();
                skipBlanks();
                if (peek() != QLatin1Char('\'') && peek() != QLatin1Char('#'))
                    syntax(QStringLiteral("string"));
                v.text += stringPart();
            }
            return v;
        }
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('$'))
            return parseNumber();
        if (c == QLatin1Char('[')) {
            advance();
            v.kind = Value::Set;
            skipBlanks();
            if (peek() == QLatin1Char(']')) {
                advance();
                return v;
            }
            for (;;) {
                v.names << ident();
                skipBlanks();
                if (peek() == QLatin1Char(',')) {
                    advance();
                    continue;
                }
                symbol(']');
                return v;
            }
        }
        if (c == QLatin1Char('(')) {
            advance();
            v.kind = Value::List;
            // Items are separated by blanks alone, in contrast to the names of a set, which need
            // commas.
            for (;;) {
                skipBlanks();
                if (peek() == QLatin1Char(')')) {
                    advance();
                    return v;
                }
                if (m_pos >= m_text.size())
                    syntax(QStringLiteral("')'"));
                v.items << parseValue();
            }
        }
        if (c == QLatin1Char('<')) {
            advance();
            v.kind = Value::Collection;
            for (;;) {
                skipBlanks();
                if (peek() == QLatin1Char('>')) {
                    advance();
                    return v;
                }
                keyword("item");
                skipBlanks();
                if (peek() == QLatin1Char('[')) {  // an item index, kept by the classic format
                    advance();
                    // The index is checked for syntax and dropped; items keep the order in which
                    // they appear in the text.
                    parseNumber();
                    symbol(']');
                }
                QList<std::pair<QString, Value>> item;
                // The loop test also skips the blanks before each setting, so the end check inside
                // sees the real end of the text and reports the missing end.
                while (!atKeyword("end")) {
                    if (m_pos >= m_text.size())
                        syntax(QStringLiteral("'end'"));
                    Setting s = parseSetting();
                    item.append({s.name, s.value});
                }
                keyword("end");
                v.entries << item;
            }
        }
        if (c == QLatin1Char('{')) {
            advance();
            v.kind = Value::Binary;
            QByteArray hex;
            for (;;) {
                skipBlanks();
                if (peek() == QLatin1Char('}')) {
                    advance();
                    break;
                }
                if (!isHex(peek()))
                    syntax(QStringLiteral("hexadecimal digit"));
                hex += peek().toLatin1();
                advance();
            }
            v.bytes = QByteArray::fromHex(hex);
            return v;
        }
        if (identStart(c)) {
            const QString word = ident();
            // True and False become booleans in any letter case. Any other word stays an
            // identifier, whose meaning (enumeration value, component or handler) is settled only
            // when the type of the property is known.
            if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                v.kind = Value::Boolean;
                v.boolean = word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
            } else {
                v.kind = Value::Ident;
                v.text = word;
            }
            return v;
        }
        syntax(QStringLiteral("value"));
    }

    // Expects m_pos on the sign or first digit. A dollar sign starts a hexadecimal integer;
    // otherwise a dot or exponent decides between Float and Integer, so 10 is an Integer and 1e1 a
    // Float.
    Value parseNumber()
    {
        Value v;
        const int start = m_pos;
        if (peek() == QLatin1Char('-') || peek() == QLatin1Char('+'))
            advance();
        if (peek() == QLatin1Char('$')) {
            advance();
            const int digits = m_pos;
            while (isHex(peek()))
                advance();
            bool ok = false;
            v.kind = Value::Integer;
            v.integer = m_text.mid(digits, m_pos - digits).toLongLong(&ok, 16);
            if (!ok)
                syntax(QStringLiteral("number"));
            // The sign stands before the dollar sign and is not part of the converted digits, so
            // it is applied here: -$10 gives -16.
            if (m_text.at(start) == QLatin1Char('-'))
                v.integer = -v.integer;
            return v;
        }
        bool real = false;
        // A sign is taken only straight after the exponent letter: 1.5e-3 is read whole, while
        // 10-3 stops after 10. The loop accepts malformed sequences such as 1.2.3 and leaves their
        // rejection to the conversion below.
        while (peek().isDigit() || peek() == QLatin1Char('.') || peek() == QLatin1Char('e') ||
               peek() == QLatin1Char('E') ||
               ((peek() == QLatin1Char('-') || peek() == QLatin1Char('+')) &&
                (m_text.at(m_pos - 1) == QLatin1Char('e') || m_text.at(m_pos - 1) == QLatin1Char('E')))) {
            real = real || !peek().isDigit();
            advance();
        }
        const QString literal = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (real) {
            v.kind = Value::Float;
            v.real = literal.toDouble(&ok);
        } else {
            v.kind = Value::Integer;
            v.integer = literal.toLongLong(&ok);
        }
        if (!ok)
            syntax(QStringLiteral("number"));
        return v;
    }

    // Held by reference, so the text passed to the constructor must stay alive while the parser is
    // in use.
    const QString& m_text;
    QString m_form;
    int m_pos = 0;
    int m_line = 1;
    int m_depth = 0;
};

// ---------------------------------------------------------------------------------------------
// Loaded roots and references waiting for a root

QHash<QString, QPointer<QObject>>& loadedRoots()
{
    // The weak pointers turn null when a root is destroyed, so roots need not sign off. Such an
    // entry stays under its name until another root of that name replaces it.
    static QHash<QString, QPointer<QObject>> roots;
    return roots;
}

// A reference found in the definition but not yet set. It carries its own copies of the names for
// the message, because it may be completed or rejected during the reading of another form, when
// the builder that made it is gone.
struct Reference {
    QPointer<QObject> target;   // the object whose property is set
    QByteArray property;
    QString rootName;           // the referenced root ("" for the reading root itself)
    QString componentName;      // the referenced component ("" for the root itself)
    QString form, component;    // who refers, for the message
    int line = 0;
};

QList<Reference>& waitingReferences()
{
    static QList<Reference> waiting;
    return waiting;
}

[[noreturn]] void fail(const QString& form, int line, const QString& component, const QString& problem)
{
    throw rtl::EReadError(QStringLiteral("Error reading form %1 at line %2: component %3: %4")
                              .arg(form, QString::number(line), component, problem));
}

// An empty name, or the root's own name, means the root itself; otherwise the search covers
// descendants at any depth. Returns null when nothing matches.
QObject* findIn(QObject* root, const QString& name)
{
    if (name.isEmpty() || root->objectName() == name)
        return root;
    return root->findChild<QObject*>(name);
}

// Sets a reference property of `ref.target` to `object`; checks its class.
void assignReference(const Reference& ref, QObject* object)
{
    // The target must still exist and have the named property; both callers check the target
    // first, and the property name was taken from its meta-object.
    const QMetaObject* mo = ref.target->metaObject();
    const QMetaProperty prop = mo->property(mo->indexOfProperty(ref.property.constData()));
    const QMetaObject* wanted = prop.metaType().metaObject();
    const QString word = ref.rootName.isEmpty() ? ref.componentName : ref.rootName + u'.' + ref.componentName;
    // The class is checked here because the variant below is built from a raw address with no
    // check of its own. If a property is declared as a pointer to one class, a component of an
    // unrelated class would otherwise be reinterpreted as it.
    if (wanted && !object->metaObject()->inherits(wanted))
        fail(ref.form, ref.line, ref.component,
             QStringLiteral("'%1' is a %2, not a %3").arg(word, QString::fromLatin1(object->metaObject()->className()),
                                                        QString::fromLatin1(wanted->className())));
    // Every QObject subclass has QObject as its first base, so the pointer is the same address.
    const QVariant value(prop.metaType(), &object);
    if (!prop.write(ref.target, value))
        fail(ref.form, ref.line, ref.component, QStringLiteral("cannot set property '%1' to '%2'")
                                                    .arg(QString::fromLatin1(ref.property), word));
}

// ---------------------------------------------------------------------------------------------
// Building the objects

class Builder {
public:
    // The form name serves only for messages, until build replaces it with the name of the root.
    Builder(QObject* root, QString form) : m_root(root), m_form(std::move(form)) {}

    void build(const Node& rootNode)
    {
        // The class is compared before anything is changed, so a definition for another class does
        // not touch the root's properties.
        checkRootClass(rootNode);
        if (!rootNode.name.isEmpty())
            m_root->setObjectName(rootNode.name);
        m_form = m_root->objectName().isEmpty() ? m_form : m_root->objectName();
        applySettings(m_root, rootNode);
        for (const Node& child : rootNode.children)
            makeComponent(child, m_root);
    }

    // Runs after build, when all components of the form exist, so a setting may name a component
    // defined further down. A target destroyed in the meantime is skipped.
    void resolveLocal()
    {
        for (const Reference& ref : m_local) {
            if (!ref.target)
                continue;
            QObject* found = findIn(m_root, ref.componentName);
            if (!found)
                fail(ref.form, ref.line, ref.component, QStringLiteral("component '%1' not found").arg(ref.componentName));
            assignReference(ref, found);
        }
    }

    void runLoaded()
    {
        // The root is told first, before its components, and only if it has the mixin at all; a
        // plain QObject or widget can be a root too.
        if (auto* rootComponent = dynamic_cast<Component*>(m_root))
            rootComponent->Loaded();
        // The weak pointer is tested for each entry because an earlier Loaded may have destroyed a
        // later component, which would leave the plain Component pointer dangling.
        for (const auto& [object, component] : m_made)
            if (object)
                component->Loaded();
    }

private:
    void checkRootClass(const Node& node)
    {
        // The definition may name the class of the root or one of its base classes, with or
        // without the namespace: for forms::TDataModule both the full name and TDataModule match.
        // This lets a subclass be read from the definition of its base.
        for (const QMetaObject* mo = m_root->metaObject(); mo; mo = mo->superClass())
            if (node.className == QLatin1String(mo->className()) ||
                node.className == QString::fromLatin1(mo->className()).section(QStringLiteral("::"), -1))
                return;
        fail(m_form, node.line, node.name,
             QStringLiteral("class '%1' does not match the object of class %2")
                 .arg(node.className, QString::fromLatin1(m_root->metaObject()->className())));
    }

    void makeComponent(const Node& node, QObject* parent)
    {
        // The owner is the root however deeply the block is nested; the enclosing object is passed
        // separately through setParentComponent.
        QObject* object = createComponent(node.className.toLatin1(), m_root);
        if (!object)
            fail(m_form, node.line, node.name, QStringLiteral("class '%1' not found").arg(node.className));
        auto* component = dynamic_cast<Component*>(object);
        if (!component) {
            // The object is not in m_made and has not been handed on, so it is deleted here before
            // the error is thrown.
            delete object;
            fail(m_form, node.line, node.name, QStringLiteral("class '%1' is not a component").arg(node.className));
        }
        object->setObjectName(node.name);
        // Recorded before its nested blocks are handled, so in m_made an object comes before its
        // children and Loaded later runs in that order.
        m_made.append({QPointer<QObject>(object), component});
        // The parent is set before the settings, so a setter that depends on the enclosing object
        // finds it in place.
        component->setParentComponent(parent);
        applySettings(object, node);
        for (const Node& child : node.children)
            makeComponent(child, object);
    }

    void applySettings(QObject* object, const Node& node)
    {
        for (const Setting& setting : node.settings)
            apply(object, node.name.isEmpty() ? node.className : node.name, setting);
    }

    // Finds the receiver of one setting, trying a declared property first, then an event, then
    // setSpecialProperty. A declared property is handled according to its type: references are set
    // or put off, other values are converted and written at once.
    void apply(QObject* object, const QString& componentName, const Setting& setting)
    {
        // This always throws, and so does invalid below, which calls it; the code after either
        // call relies on not being reached.
        auto problem = [&](const QString& text) -> void { fail(m_form, setting.line, componentName, text); };

        // Walk a dotted name through sub-objects (Font.Height: the Font object's Height).
        const QStringList parts = setting.name.split(QLatin1Char('.'));
        QObject* holder = object;
        int part = 0;
        // The last part is never walked into, since it names the property to set. The walk stops
        // early at a part that is no object property or holds null. Font.Height ends with the Font
        // object and "Height" left over; SQL.Strings without an SQL property stays at the
        // component with the whole name left.
        for (; part < parts.size() - 1; ++part) {
            const QMetaObject* mo = holder->metaObject();
            const int index = mo->indexOfProperty(parts.at(part).toLatin1().constData());
            if (index < 0 || !(mo->property(index).metaType().flags() & QMetaType::PointerToQObject))
                break;
            QObject* sub = mo->property(index).read(holder).value<QObject*>();
            if (!sub)
                break;
            holder = sub;
        }
        const QString rest = parts.mid(part).join(QLatin1Char('.'));
        const QMetaObject* mo = holder->metaObject();
        int index = mo->indexOfProperty(rest.toLatin1().constData());
        // A string list property set as `Lines.Strings = (...)`.
        if (index < 0 && parts.size() - part == 2 && parts.last() == QLatin1String("Strings")) {
            const int listIndex = mo->indexOfProperty(parts.at(part).toLatin1().constData());
            // Only a property of exactly the type QStringList is accepted under its short name;
            // for others the full dotted name goes on to setSpecialProperty.
            if (listIndex >= 0 && mo->property(listIndex).metaType() == QMetaType::fromType<QStringList>())
                index = listIndex;
        }

        if (index < 0) {
            auto* component = dynamic_cast<Component*>(holder);
            // Only a bare word can name a handler, so a name starting with On that has a string or
            // number as its value is offered to setSpecialProperty instead.
            if (component && setting.value.kind == Value::Ident && rest.startsWith(QLatin1String("On")) &&
                !rest.contains(QLatin1Char('.'))) {
                bindHandler(component, componentName, setting, problem);
                return;
            }
            if (!component || !component->setSpecialProperty(rest.toLatin1(), setting.value.raw()))
                problem(QStringLiteral("property '%1' does not exist").arg(setting.name));
            return;
        }

        const QMetaProperty prop = mo->property(index);
        if (!prop.isWritable())
            problem(QStringLiteral("property '%1' is read-only").arg(setting.name));
        const Value& v = setting.value;
        auto invalid = [&]() { problem(QStringLiteral("invalid value for property '%1'").arg(setting.name)); };

        if (prop.metaType().flags() & QMetaType::PointerToQObject) {
            if (v.kind != Value::Ident)
                invalid();
            // Starts out as a reference within this form, with the whole word as the component
            // name; a dot in it changes that below. The name is only noted here, as the component
            // may not have been created yet.
            Reference ref{holder, prop.name(), {}, v.text, m_form, componentName, setting.line};
            const int dot = v.text.indexOf(QLatin1Char('.'));
            if (dot < 0) {
                m_local.append(ref);
                return;
            }
            // The first dot separates the root from the component: DMPrincipal.sResp looks for
            // sResp in the root DMPrincipal.
            ref.rootName = v.text.left(dot);
            ref.componentName = v.text.mid(dot + 1);
            // A form may spell out its own name. It is not in loadedRoots until it has been built,
            // so without this case the reference would be taken for one to another root.
            if (ref.rootName == m_root->objectName()) {
                ref.rootName.clear();
                m_local.append(ref);
                return;
            }
            // A root that was read earlier already has its components, so a missing one is an
            // error now and need not wait.
            if (QObject* other = FindGlobalComponent(ref.rootName)) {
                QObject* found = findIn(other, ref.componentName);
                if (!found)
                    problem(QStringLiteral("component '%1' not found").arg(v.text));
                assignReference(ref, found);
            } else {
                // An unknown root is no error: the property stays unset until a root of that name
                // is read. Loaded of this form can therefore run before the reference is filled.
                waitingReferences().append(ref);
            }
            return;
        }

        QVariant value;
        // Flags have to be tested before enumerations, because Qt reports a flag property as an
        // enumeration as well.
        if (prop.isFlagType()) {
            if (v.kind == Value::Set) {
                // The values of the names are combined bit by bit: two names with the values 1 and
                // 4 give 5, and an empty set gives 0.
                int bits = 0;
                for (const QString& name : v.names) {
                    bool ok = false;
                    bits |= prop.enumerator().keyToValue(name.toLatin1().constData(), &ok);
                    if (!ok)
                        problem(QStringLiteral("'%1' is not a value of property '%2'").arg(name, setting.name));
                }
                value = bits;
            } else if (v.kind == Value::Integer) {
                value = int(v.integer);
            } else {
                invalid();
            }
        } else if (prop.isEnumType()) {
            if (v.kind == Value::Ident) {
                bool ok = false;
                const int number = prop.enumerator().keyToValue(v.text.toLatin1().constData(), &ok);
                if (!ok)
                    problem(QStringLiteral("'%1' is not a value of property '%2'").arg(v.text, setting.name));
                value = number;
            } else if (v.kind == Value::Integer) {
                // Only a number that names one of the enumeration's values: any other would put
                // a value the type does not have into the component.
                if (v.integer < INT_MIN || v.integer > INT_MAX || !prop.enumerator().valueToKey(int(v.integer)))
                    problem(QStringLiteral("%1 is not a value of property '%2'").arg(v.integer).arg(setting.name));
                value = int(v.integer);
            } else {
                invalid();
            }
        } else {
            // The kind is checked for the common types because QVariant would convert too
            // willingly when written, for example the string '5' into the integer 5. A mismatch is
            // reported as an invalid value instead.
            switch (prop.metaType().id()) {
            case QMetaType::Bool:
                if (v.kind != Value::Boolean)
                    invalid();
                value = v.boolean;
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                if (v.kind != Value::Integer)
                    invalid();
                value = v.integer;
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                // A whole number has no dot and is parsed as Integer, so 2 must be accepted for a
                // floating-point property as well as 2.5.
                if (v.kind != Value::Integer && v.kind != Value::Float)
                    invalid();
                value = v.kind == Value::Integer ? double(v.integer) : v.real;
                break;
            case QMetaType::QString:
                if (v.kind != Value::String && v.kind != Value::Ident)
                    invalid();
                value = v.text;
                break;
            case QMetaType::QStringList:
                if (v.kind != Value::List)
                    invalid();
                value = v.raw().toStringList();
                break;
            default:
                // For other types the unconverted value is offered, and the write below succeeds
                // only if Qt can convert it to the type of the property.
                value = v.raw();
            }
        }
        if (!prop.write(holder, value))
            invalid();
    }

    template <class Problem>
    void bindHandler(Component* component, const QString&, const Setting& setting, Problem problem)
    {
        // The handler is looked up in the root, not in the component that raises the event. The
        // name alone is compared, with case, and the first method of that name is taken. The
        // root's methods must be known to the meta-object system, as slots or invokable methods,
        // to be found.
        const QByteArray handlerName = setting.value.text.toLatin1();
        const QMetaObject* mo = m_root->metaObject();
        QMetaMethod handler;
        for (int i = 0; i < mo->methodCount(); ++i)
            if (mo->method(i).name() == handlerName) {
                handler = mo->method(i);
                break;
            }
        if (!handler.isValid())
            problem(QStringLiteral("handler '%1' not found").arg(setting.value.text));
        if (!component->bindEvent(setting.name.toLatin1(), m_root, handler))
            problem(QStringLiteral("event '%1' does not exist").arg(setting.name));
    }

    QObject* m_root;
    QString m_form;
    // Components in order of creation. The weak pointer tells whether the Component pointer beside
    // it may still be used.
    QList<std::pair<QPointer<QObject>, Component*>> m_made;
    QList<Reference> m_local;
};

// Completes the references that waited for the root `root`.
void completeWaiting(QObject* root)
{
    auto& waiting = waitingReferences();
    // The index moves on only past entries that stay, because removing one brings the next to the
    // same position. With references to A, B and A waiting and root A read, both A entries go and
    // B remains.
    for (int i = 0; i < waiting.size();) {
        if (!waiting.at(i).target) {
            waiting.removeAt(i);
            continue;
        }
        if (waiting.at(i).rootName != root->objectName()) {
            ++i;
            continue;
        }
        // Taken off the list before it is assigned, so a reference that fails is not tried again
        // when another root is read.
        const Reference ref = waiting.takeAt(i);
        QObject* found = findIn(root, ref.componentName);
        if (!found)
            fail(ref.form, ref.line, ref.component,
                 QStringLiteral("component '%1.%2' not found").arg(ref.rootName, ref.componentName));
        assignReference(ref, found);
    }
}

QString definitionText(const QString& source, QString* form)
{
    // A source that begins with a slash or the resource prefix is a file name; anything else is
    // the definition itself. For a file the last path segment names the form in messages until the
    // parser has read the root's name.
    if (!source.startsWith(QLatin1String(":/")) && !source.startsWith(QLatin1Char('/'))) {
        *form = QStringLiteral("(text)");
        return source;
    }
    *form = source.section(QLatin1Char('/'), -1);
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw rtl::EReadError(QStringLiteral("Form definition %1 not found").arg(source));
    return QString::fromUtf8(file.readAll());
}

}  // namespace

// Returns null both for a name that was never read and for a root destroyed since.
QObject* FindGlobalComponent(const QString& name)
{
    auto it = loadedRoots().constFind(name);
    return it == loadedRoots().constEnd() ? nullptr : it->data();
}

QString formResourcePath(const char* className)
{
    // Drops the namespace and uses capitals: forms::TDataModule gives :/forms/TDATAMODULE.
    return QStringLiteral(":/forms/") + QString::fromLatin1(className).section(QStringLiteral("::"), -1).toUpper();
}

// Takes over the root if reading fails: it is deleted and the exception passed on, so the caller
// must not use or delete it afterwards. On success the root stays with the caller.
void ReadComponent(QObject* root, const QString& source)
{
    try {
        QString form;
        const QString text = definitionText(source, &form);
        // The whole text is parsed before the first object is made, so a syntax error never leaves
        // a partly built form.
        const Node node = Parser(text, form).parseRoot();
        Builder builder(root, node.name.isEmpty() ? form : node.name);
        builder.build(node);
        builder.resolveLocal();
        // The root becomes known by name only once its own references are set, and before Loaded
        // runs, so code called from there can already find it. A root without a name cannot be
        // referred to from other forms.
        if (!root->objectName().isEmpty()) {
            loadedRoots().insert(root->objectName(), root);
            completeWaiting(root);
        }
        builder.runLoaded();
    } catch (...) {
        // The entry is removed only if it is this root's own; after an early failure the name may
        // still belong to another root read before.
        if (!root->objectName().isEmpty() && FindGlobalComponent(root->objectName()) == root)
            loadedRoots().remove(root->objectName());
        delete root;
        throw;
    }
}

}  // namespace forms
