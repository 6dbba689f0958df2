#include "platform/files/compose_file.hpp"
#include "platform/files/xdg_folders.hpp"
#include "platform/memory/memory_return.hpp"
#include "ui/app/sorvin_application.hpp"

#include <QApplication>
#include <chrono>

int main(int argc, char** argv) {
    sorvin::MemoryReturn::configureAllocator();
    // Before any key: the input method then reads its compose sequences from a local copy.
    sorvin::ComposeFile::pinLocally(sorvin::XdgFolders::runtimeDir(), std::chrono::seconds(2));
    QApplication application(argc, argv);
    sorvin::SorvinApplication sorvin(application);
    return sorvin.run();
}
