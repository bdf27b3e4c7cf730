/*
 * Tests LineReader, which reads line-feed-terminated lines from a TCP socket within a per-line
 * byte limit, an optional LineBudget shared by several readers, and a patience for a line left
 * unfinished. The fixture runs one io_context on a background thread and makes connected loopback
 * pairs by connecting and then accepting synchronously. Each read starts reader.next() as a
 * coroutine whose future the test waits on. next throws after 5 s, so a read that hangs fails the
 * test instead of blocking it.
 */
#include "src/network/line_reader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <asio/write.hpp>

namespace vexo::network {
namespace {

using asio::ip::tcp;
using namespace std::chrono_literals;

// Connected pairs of loopback sockets on an io_context run by one thread, so every task runs as
// if on a strand.
class LineReaderTest : public ::testing::Test {
 protected:
  // The reader works on `reading`, and the test drives `writing` with blocking writes.
  struct Pair {
    tcp::socket reading;
    tcp::socket writing;
  };

  // Port 0 lets the system choose the port. connected() reads it back with local_endpoint.
  LineReaderTest() : acceptor_(io_, {asio::ip::make_address_v4("127.0.0.1"), 0}) {
    loop_ = std::thread([this] { io_.run(); });
  }
  // Dropping the guard and stopping the context lets run() return, so the join cannot hang.
  ~LineReaderTest() override {
    work_.reset();
    io_.stop();
    loop_.join();
  }

  std::unique_ptr<Pair> connected() {
    auto pair = std::make_unique<Pair>(Pair{tcp::socket(io_), tcp::socket(io_)});
    // Connecting before accepting works because the listen backlog queues the connection.
    pair->writing.connect(acceptor_.local_endpoint());
    acceptor_.accept(pair->reading);
    return pair;
  }

  std::future<LineRead> start(LineReader& reader) { return asio::co_spawn(io_, reader.next(), asio::use_future); }
  LineRead next(LineReader& reader) {
    auto future = start(reader);
    if (future.wait_for(5s) != std::future_status::ready) throw std::runtime_error("no outcome within 5 s");
    return future.get();
  }

  asio::io_context io_;
  // Keeps run() from returning while no work is queued between tests' reads.
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  tcp::acceptor acceptor_;
  std::thread loop_;
};

TEST_F(LineReaderTest, ALineLongerThanTheLimitIsRefused) {
  auto pair = connected();
  LineReader reader(pair->reading, {.line = 16});
  // The first line is 15 bytes including its line feed and fits under 16. The second is 17 bytes
  // and does not.
  asio::write(pair->writing, asio::buffer(std::string("fifteen bytes!\n") + std::string(16, 'x') + "\n"));
  EXPECT_EQ(next(reader).text, "fifteen bytes!\n");
  EXPECT_EQ(next(reader).outcome, LineRead::Outcome::TooLong);
}

TEST_F(LineReaderTest, ReadersSharingABudgetHoldNoMoreThanItTogether) {
  LineBudget budget(100);
  auto first = connected(), second = connected();
  {
    LineReader holding(first->reading, {.budget = &budget});
    LineReader refused(second->reading, {.budget = &budget});
    // The first reader takes 60 of the 100 bytes before any line feed arrives.
    asio::write(first->writing, asio::buffer(std::string(60, 'a')));  // part of a line, held
    auto pending = start(holding);
    EXPECT_EQ(pending.wait_for(300ms), std::future_status::timeout) << "no line feed yet";
    EXPECT_EQ(budget.held(), 60u);
    asio::write(second->writing, asio::buffer(std::string(50, 'b') + "\n"));
    // 51 more bytes would bring the total to 111, over the budget of 100, so the second reader is
    // refused.
    EXPECT_EQ(next(refused).outcome, LineRead::Outcome::OverBudget);
    first->writing.close();  // the end of the stream ends the line
    EXPECT_EQ(pending.get().text, std::string(60, 'a'));
  }
  EXPECT_EQ(budget.held(), 0u) << "a reader gives back what it held when it goes";

  auto third = connected();
  LineReader fitting(third->reading, {.budget = &budget});
  asio::write(third->writing, asio::buffer(std::string(50, 'c') + "\n"));
  EXPECT_EQ(next(fitting).text.size(), 51u);
  // The 51 bytes stay charged until the next read, which leaves only the 5 bytes of the new line.
  EXPECT_EQ(budget.held(), 51u) << "a line is held until the next read";
  asio::write(third->writing, asio::buffer(std::string("next\n")));
  EXPECT_EQ(next(fitting).text, "next\n");
  EXPECT_EQ(budget.held(), 5u);
}

TEST_F(LineReaderTest, APartOfALineWaitsOnlyForTheReadersPatience) {
  auto pair = connected();
  LineReader reader(pair->reading, {.patience = 200ms});
  auto pending = start(reader);
  // With no bytes pending, the patience does not apply.
  EXPECT_EQ(pending.wait_for(600ms), std::future_status::timeout) << "with nothing pending it waits for ever";
  asio::write(pair->writing, asio::buffer(std::string("whole\npart")));
  EXPECT_EQ(pending.get().text, "whole\n");
  // The unfinished "part" waits only for the 200 ms patience and then ends as Stalled.
  EXPECT_EQ(next(reader).outcome, LineRead::Outcome::Stalled);
}

}  // namespace
}  // namespace vexo::network
