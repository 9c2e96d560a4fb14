// One QApplication for every test of the window layer, and no box ever waits for a person.
#include <gtest/gtest.h>

#include <QApplication>

#include "vcl/Dialogs.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_vcl";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        vcl::setMessageBoxAnswerer([](const vcl::BoxInfo& box) -> int {
            ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
            return vcl::IDOK;
        });
    }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
