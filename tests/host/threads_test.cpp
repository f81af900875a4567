/*
 * Checks the host's Win32-style threads: CreateThread with a callable or with a function and
 * argument, waits on the handles, and message waits that also wake on queued input. The usual path
 * is to start a thread, wait on its handle, compare the wait's result with what must have
 * happened, then close the handle. The tests share one message queue because they run on one
 * thread, so the fixture empties it around each of them. HeldThread gives a thread that can't
 * finish early, which makes timeouts and wake-ups predictable.
 */
#include "host/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "host/memory_budget.h"
#include "host/window.h"

namespace {

using namespace std::chrono_literals;

// Each call takes one message off the calling thread's queue; a zero result means it is empty and
// ends the loop.
void drainQueue() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// A thread that runs until the test lets it go.
class HeldThread {
 public:
  // The thread may reach gate before this constructor returns, so gate must be declared, and thus
  // built, before handle.
  HeldThread() : handle(CreateThread([this] { gate.wait(); })) {}
  // Release comes first, or the endless wait would hang. The wait comes before the members die,
  // because the thread still uses gate.
  ~HeldThread() {
    release();
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
  }
  void release() {
    // A test may release early and the destructor releases again; counting a latch below zero is
    // undefined, so only the first call counts down.
    if (!released.exchange(true)) gate.count_down();
  }
  std::latch gate{1};
  std::atomic<bool> released{false};
  HANDLE handle;
};

class ThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override { drainQueue(); }
  void TearDown() override { drainQueue(); }
};

// Gives its result twice, through the pointer and as the exit code: 41 in, 42 in both.
DWORD addOne(void* argument) {
  int* value = static_cast<int*>(argument);
  return DWORD(++*value);
}

TEST_F(ThreadsTest, ThreadsRunAndReportTheirEnd) {
  std::atomic<DWORD> ranOn{0};
  DWORD id = 0;
  HANDLE h = CreateThread([&] { ranOn = GetCurrentThreadId(); }, &id);
  ASSERT_NE(h, nullptr);
  // The wait also orders the memory: after it, ranOn holds what the thread wrote.
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ranOn, id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << "stays signalled";
  EXPECT_TRUE(CloseHandle(h));
  // A closed handle is refused: closing it again returns false, and waiting on it reports
  // WAIT_FAILED instead of a timeout.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);

  int value = 41;
  HANDLE c = CreateThread(nullptr, 0, addOne, &value, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(c, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(c, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(value, 42);
  CloseHandle(c);
}

TEST_F(ThreadsTest, AThreadOutOfMemoryEndsAloneAndTellsTheBudget) {
  // Takes out a refusal left by earlier work, so the one read at the end comes from this thread.
  GetMemoryBudget()->TakeRefusal();
  // The exception leaves the callable but must not end the process: the handle is still signalled,
  // with an exit code of 8.
  HANDLE h = CreateThread([] { throw std::bad_alloc(); });
  ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 8u);
  CloseHandle(h);
  EXPECT_EQ(GetMemoryBudget()->TakeRefusal(), "a worker thread's work: an allocation failed (out of memory)");
}

// A callable may be code of a module that the host unloads as soon as every
// worker has finished: a finished thread runs none of the callable's code,
// its destructor included. The destructor here sleeps to widen the window.
TEST_F(ThreadsTest, AFinishedThreadHasDestroyedItsCallable) {
  // Holds a token; letting go of it takes a while.
  struct SlowToDestroy {
    std::shared_ptr<int> token;
    explicit SlowToDestroy(std::shared_ptr<int> t) : token(std::move(t)) {}
    SlowToDestroy(const SlowToDestroy&) = default;
    // Declaring a destructor suppresses the implicit move constructor; without this line a move
    // would copy and leave a second token holder behind.
    SlowToDestroy(SlowToDestroy&&) noexcept = default;
    ~SlowToDestroy() {
      if (!token) return;  // moved from
      std::this_thread::sleep_for(50ms);
      token.reset();
    }
  };
  // Both kinds of wait must keep the rule. The message wait gets mask 0, so no input can end it.
  for (bool messageWait : {false, true}) {
    auto token = std::make_shared<int>(0);
    // The token is moved into the callable, so the test keeps no owner; watch expires exactly when
    // the callable's last copy is gone.
    std::weak_ptr<int> watch = token;
    HANDLE h = CreateThread([guard = SlowToDestroy(std::move(token))] {});
    ASSERT_NE(h, nullptr);
    HANDLE list[] = {h};
    ASSERT_EQ(messageWait ? MsgWaitForMultipleObjects(1, list, false, INFINITE, 0)
                          : WaitForSingleObject(h, INFINITE),
              WAIT_OBJECT_0);
    EXPECT_TRUE(watch.expired()) << "signalled before the callable was destroyed"
                                 << (messageWait ? " (message wait)" : "");
    CloseHandle(h);
    while (!watch.expired()) std::this_thread::sleep_for(10ms);  // a late destructor ends here
  }
}

TEST_F(ThreadsTest, WaitingOnARunningThreadTimesOut) {
  HeldThread held;
  // The gate is still closed, so the 10 ms must run out; the exit code then reads STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(held.handle, 10), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(held.handle, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  HANDLE list[] = {held.handle};
  EXPECT_EQ(MsgWaitForMultipleObjects(1, list, false, 10, QS_ALLINPUT), WAIT_TIMEOUT);
  held.release();
  EXPECT_EQ(WaitForSingleObject(held.handle, INFINITE), WAIT_OBJECT_0);
}

TEST_F(ThreadsTest, MsgWaitWakesWhenAThreadFinishes) {
  HeldThread held;
  std::atomic<bool> finished{false};
  HANDLE quick = CreateThread([&] {
    std::this_thread::sleep_for(20ms);
    finished = true;
  });
  HANDLE list[] = {held.handle, quick};
  // The result is WAIT_OBJECT_0 plus the index of the finished handle. The held thread at index 0
  // can't finish, so only 1 is right.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, list, false, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  EXPECT_TRUE(finished) << "did not return before the thread ended";
  CloseHandle(quick);
}

TEST_F(ThreadsTest, MsgWaitWakesOnAPostedMessage) {
  HeldThread held;
  DWORD me = GetCurrentThreadId();
  MSG m;
  PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue exists
  HANDLE poster = CreateThread([me] {
    std::this_thread::sleep_for(20ms);
    PostThreadMessage(me, WM_USER + 7, 0, 0);
  });
  HANDLE list[] = {held.handle};
  // With one handle, index 1 is one past the list and stands for input. The wait leaves the
  // message queued, so PeekMessage can still fetch it.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, list, false, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 7u);
  WaitForSingleObject(poster, INFINITE);
  CloseHandle(poster);
}

TEST_F(ThreadsTest, WakeMaskChoosesWhichInputWakes) {
  HWND h = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 1, 1, nullptr, 0, nullptr, nullptr);
  // Nothing removes this message during the cases, so each mask is tried against the same queue.
  PostMessage(h, WM_USER, 0, 0);
  struct Case {
    DWORD mask;
    DWORD expected;
  };
  const Case cases[] = {
      {0, WAIT_TIMEOUT},
      {QS_PAINT, WAIT_TIMEOUT},
      {QS_KEY | QS_MOUSEBUTTON, WAIT_TIMEOUT},
      {QS_POSTMESSAGE, WAIT_OBJECT_0},
      {QS_ALLINPUT, WAIT_OBJECT_0},
  };
  // With no handles, WAIT_OBJECT_0 + 0 already means input. Masks that leave out posted messages
  // must time out.
  for (const Case& c : cases)
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 10, c.mask), c.expected)
        << "mask " << c.mask;
  drainQueue();
  // The queue was just drained, so only the invalid window area can satisfy QS_PAINT here.
  InvalidateRect(h, nullptr, true);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 10, QS_PAINT), WAIT_OBJECT_0);
  DestroyWindow(h);
}

TEST_F(ThreadsTest, FinishedThreadsComeBeforeInput) {
  HANDLE done = CreateThread([] {});
  WaitForSingleObject(done, INFINITE);
  // A null window posts to the calling thread's own queue, so handle and input are both ready at
  // the next wait.
  PostMessage(nullptr, WM_USER, 0, 0);
  HANDLE list[] = {done};
  EXPECT_EQ(MsgWaitForMultipleObjects(1, list, false, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, list, false, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0)
      << "the message is still queued, the handle still signalled";
  CloseHandle(done);
  // The message is still queued, yet the closed handle makes the wait fail instead of reporting
  // input.
  HANDLE gone[] = {done};
  EXPECT_EQ(MsgWaitForMultipleObjects(1, gone, false, 0, QS_ALLINPUT), WAIT_FAILED);
}

TEST_F(ThreadsTest, WaitAllWaitsForEveryThread) {
  HeldThread first, second;
  HANDLE list[] = {first.handle, second.handle};
  first.release();
  WaitForSingleObject(first.handle, INFINITE);
  // One of two threads has ended, which would satisfy a wait for any but not a wait for all. Mask
  // 0 keeps input out of it.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, list, true, 10, 0), WAIT_TIMEOUT);
  second.release();
  EXPECT_EQ(MsgWaitForMultipleObjects(2, list, true, INFINITE, 0), WAIT_OBJECT_0);
}

// The build's wait: drop each finished handle by swapping it with the last
// running one, until none runs.
TEST_F(ThreadsTest, WaitLoopOverManyThreads) {
  constexpr int count = 8;
  std::atomic<int> finished{0};
  std::vector<HANDLE> running;
  for (int i = 0; i < count; ++i)
    running.push_back(CreateThread([&finished, i] {
      // Staggers the ends from 0 to 14 ms, so the loop sees handles finish one by one or several
      // together.
      std::this_thread::sleep_for(std::chrono::milliseconds(2 * i));
      ++finished;
    }));
  // The loop shrinks running, so this copy keeps the handles for closing at the end.
  std::vector<HANDLE> all = running;
  int wakeups = 0;
  while (!running.empty()) {
    DWORD r =
        MsgWaitForMultipleObjects(DWORD(running.size()), running.data(), false, 200, QS_ALLINPUT);
    ASSERT_NE(r, WAIT_FAILED);
    // Smaller results name a finished handle. A result equal to the size means input and
    // WAIT_TIMEOUT is larger; both just go round again.
    if (r < WAIT_OBJECT_0 + running.size()) {
      // With 8 running and r at 2, slots 2 and 7 swap and the last is dropped. The order changes,
      // so an index holds only for the wait that returned it.
      std::swap(running[r - WAIT_OBJECT_0], running.back());
      running.pop_back();
    }
    ASSERT_LT(++wakeups, 1000) << "the loop must not spin";
  }
  EXPECT_EQ(finished, count);
  for (HANDLE h : all) CloseHandle(h);
}

TEST_F(ThreadsTest, ThreadIdsAreDistinct) {
  std::vector<DWORD> ids(4);
  std::vector<HANDLE> hs;
  // The vector has its full size beforehand, so the address passed for each id stays valid.
  for (auto& id : ids) hs.push_back(CreateThread([] {}, &id));
  for (HANDLE h : hs) {
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], 0u);
    EXPECT_NE(ids[i], GetCurrentThreadId());
    for (size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
  }
}

}  // namespace
