#pragma once
// A Qt application object for the whole test program (process handling needs one).
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace stationdriver {

class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) m_app = new QCoreApplication(argc, argv);
    }

private:
    QCoreApplication* m_app = nullptr;
};

inline ::testing::Environment* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace stationdriver
