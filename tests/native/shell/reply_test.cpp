/*
 * Checks the Reply contract: the callback sees exactly one outcome, the first answer given. A
 * Reply destroyed or overwritten while still pending delivers a rejection of its own. Received
 * collects outcomes so each test can count them.
 */
#include "platform/shell/reply.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vexo::platform {
namespace {

// Every outcome a reply delivered, in order.
struct Received {
  std::vector<Outcome> outcomes;
  // The lambda captures this, so the Received must outlive every Reply it hands out.
  Reply reply() {
    return Reply([this](Outcome o) { outcomes.push_back(std::move(o)); });
  }
};

TEST(ReplyTest, AnswersExactlyOnce) {
  Received received;
  {
    Reply reply = received.reply();
    reply.resolve(Json{{"ok", 1}});
    reply.reject("second answer");
    EXPECT_FALSE(reply.pending());
  }
  ASSERT_EQ(received.outcomes.size(), 1u);
  EXPECT_EQ(received.outcomes[0].json(), Json({{"ok", 1}}));
}

TEST(ReplyTest, DroppedUnansweredRejects) {
  Received received;
  { Reply reply = received.reply(); }
  ASSERT_EQ(received.outcomes.size(), 1u);
  EXPECT_EQ(received.outcomes[0].message(), "The call was dropped without an answer");
}

TEST(ReplyTest, MovingHandsOverTheOneAnswer) {
  Received first, second;
  Reply a = first.reply();
  Reply b = second.reply();
  b = std::move(a);  // b's own call is dropped, a's travels on in b
  ASSERT_EQ(second.outcomes.size(), 1u);
  EXPECT_EQ(second.outcomes[0].message(), "The call was dropped without an answer");

  // Move construction carries a's pending call once more; resolving c answers first, and second
  // receives nothing further.
  Reply c(std::move(b));
  c.resolve(nullptr);
  ASSERT_EQ(first.outcomes.size(), 1u);
  EXPECT_TRUE(first.outcomes[0].ok());
  EXPECT_EQ(second.outcomes.size(), 1u);
}

}  // namespace
}  // namespace vexo::platform
