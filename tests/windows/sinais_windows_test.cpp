// The Windows termination requests inside a Windows test program, under Wine: the signals the C runtime delivers
// (SIGINT for Ctrl+C, SIGTERM), raised in the process as the runtime raises them. Each case runs in a process of
// its own, since the handlers are the process's.
#include <gtest/gtest.h>

#include <csignal>

#include "sistema/sinais.h"

namespace {

// The runtime's exit code for both signals.
constexpr int SAIDA_DO_SINAL = 3;

class SinaisTest : public ::testing::TestWithParam<int> {};

// In the frame loop a request is noted for the loop to see, and the run goes on; the runtime resets the handler
// before each call, so a second request is taken too.
TEST_P(SinaisTest, InTheLoopARequestIsNotedAndTheRunGoesOnAfterASecondOne)
{
    ouvirSinais();
    entregarSinaisAoLaco();
    ASSERT_FALSE(encerramentoPedido());
    ASSERT_EQ(std::raise(GetParam()), 0);
    EXPECT_TRUE(encerramentoPedido());
    ASSERT_EQ(std::raise(GetParam()), 0);
    EXPECT_TRUE(encerramentoPedido());
}

void pedirForaDoLaco(int sinal)
{
    ouvirSinais();
    static_cast<void>(std::raise(sinal));
}

void pedirNoLacoEDeixar(int sinal)
{
    ouvirSinais();
    entregarSinaisAoLaco();
    static_cast<void>(std::raise(sinal));
    repetirSinal();
}

// Before the loop, and once it has let go with a request noted, the process ends as the runtime ends it.
TEST_P(SinaisTest, OutsideTheLoopARequestEndsTheProcessAsTheRuntimeDoes)
{
    EXPECT_EXIT(pedirForaDoLaco(GetParam()), ::testing::ExitedWithCode(SAIDA_DO_SINAL), "");
    EXPECT_EXIT(pedirNoLacoEDeixar(GetParam()), ::testing::ExitedWithCode(SAIDA_DO_SINAL), "");
}

INSTANTIATE_TEST_SUITE_P(Sinais, SinaisTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int> &caso) {
                             return std::string(caso.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// A signal ignored when the game starts (a program started from a console with Ctrl+C ignored) stays ignored.
TEST(SinalIgnoradoTest, ASignalIgnoredAtStartStaysIgnoredAndTheOtherIsTaken)
{
    static_cast<void>(std::signal(SIGINT, SIG_IGN));
    ouvirSinais();
    entregarSinaisAoLaco();
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_FALSE(encerramentoPedido());
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(encerramentoPedido());
}

}  // namespace
