// Replays inputs through a fuzz entry without libFuzzer: every file named on the command line, or
// found in a folder named there, is read and passed to LLVMFuzzerTestOneInput once. A crash or a
// sanitizer report ends the process with an error, which fails the ctest test that runs it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, QDir::Files);  // not below: open/ holds cases still failing
            while (it.hasNext())
                files << it.next();
        } else {
            files << arg;
        }
    }
    files.sort();
    // VELNURE_FUZZ_REPEAT=n runs each input n times: memory that grows from run to run shows.
    const int repeat = qMax(1, qEnvironmentVariableIntValue("VELNURE_FUZZ_REPEAT"));
    int replayed = 0;
    for (const QString& path : files) {
        if (QFileInfo(path).fileName().startsWith(QLatin1Char('.')) || path.endsWith(QLatin1String(".md")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QByteArray data = file.readAll();
        std::fprintf(stderr, "replay %s (%lld bytes)\n", qPrintable(path), static_cast<long long>(data.size()));
        for (int round = 0; round < repeat; ++round)
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
        ++replayed;
    }
    std::fprintf(stderr, "%d inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 3;
}
