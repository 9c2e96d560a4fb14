// Form definitions through the form reader. The input holds up to three definitions separated by
// zero bytes; each is read into a root of its own (references between them, and to roots that
// never load, are resolved or left waiting), then all are freed in the order they were read.
// The roots carry the station's handler names, so its own definitions are read as far as their
// database components (not built here: loading one would connect to a server).
#include <QList>
#include <QString>
#include <cstdint>

#include "FuzzSupport.h"
#include "forms/DataModule.h"
#include "forms/Reader.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/Types.h"

namespace fuzzroots {

class TfInicio : public vcl::TForm {
    Q_OBJECT
public:
    explicit TfInicio(QObject* owner) : vcl::TForm(owner) {}
    Q_INVOKABLE void eNFichaChange(QObject*) {}
    Q_INVOKABLE void bComenzarClick(QObject*) {}
    Q_INVOKABLE void bSalirClick(QObject*) {}
    Q_INVOKABLE void bBuscarClick(QObject*) {}
    Q_INVOKABLE void eApPatChange(QObject*) {}
    Q_INVOKABLE void FormClose(QObject*, vcl::TCloseAction&) {}
    // Not an event handler's shape: binding it to an event must be refused.
    Q_INVOKABLE int Count(int n) { return n; }
};

class TfExamen : public vcl::TForm {
    Q_OBJECT
public:
    explicit TfExamen(QObject* owner) : vcl::TForm(owner) {}
    Q_INVOKABLE void FormShow(QObject*) {}
    Q_INVOKABLE void FormClose(QObject*, vcl::TCloseAction&) {}
    Q_INVOKABLE void eRespChange(QObject*) {}
};

class TDMPrincipal : public forms::TDataModule {
    Q_OBJECT
public:
    explicit TDMPrincipal(QObject* owner) : forms::TDataModule(owner) {}
};

}  // namespace fuzzroots

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    QList<QObject*> roots;
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i) {
        QString text = QString::fromUtf8(parts[i]);
        if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char(':')))
            text.prepend(QLatin1Char(' '));  // text, not the path of a definition
        QObject* root = nullptr;
        if (text.contains(QLatin1String("TfExamen")))
            root = new fuzzroots::TfExamen(nullptr);
        else if (text.contains(QLatin1String("TDMPrincipal")) || text.contains(QLatin1String("TDataModule")))
            root = new fuzzroots::TDMPrincipal(nullptr);
        else
            root = new fuzzroots::TfInicio(nullptr);
        try {
            forms::ReadComponent(root, text);
            roots.append(root);
        } catch (const rtl::Exception& e) {
            // A defect in the definition: reported, and the reader has freed the root.
            if (qEnvironmentVariableIsSet("VELNURE_FUZZ_VERBOSE"))
                qWarning("%s", qPrintable(e.Message()));
        }
    }
    for (QObject* root : roots)
        delete root;
    fuzz::settle();
    return 0;
}

#include "fuzz_form.moc"
