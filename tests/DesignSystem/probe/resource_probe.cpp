// Prints where the resource bundle lookup finds the bundle for this executable, one line per
// lookup ("none" when absent). Copied by the tests into planted install and build trees, since
// the lookup starts from the running executable's real path.
//   resource_probe                  one lookup
//   resource_probe --install-late   a lookup, then a bundle beside the executable, then another
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstring>

#include "DesignSystem/KelvraResources.h"

namespace {

void printLookup() {
    const auto& bundle = kelvra::KelvraResources::bundle();
    std::printf("%s\n", bundle ? qPrintable(*bundle) : "none");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    printLookup();
    if (argc > 1 && std::strcmp(argv[1], "--install-late") == 0) {
        if (!QDir(QCoreApplication::applicationDirPath()).mkdir(QString::fromLatin1(kelvra::KelvraResources::bundleName)))
            return 2;
        printLookup();
    }
    return 0;
}
