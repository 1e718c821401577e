/*
 * Checks two pools of reusable nodes and the wait that holds a producer back for its consumer. A
 * CDataNodeList hands out a node to write, and after the commit it is read and released in the
 * same order. A BufList gives its nodes to the caller, who pushes them back as filled or empty.
 * The tests compare counts, order and addresses, which tell a reused node or buffer from a new
 * one.
 */
#include "common/BufList.h"
#include "common/CatchUp.h"
#include "common/DataNodeList.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

TEST(DataNodeList, HoldsTheCountAskedForOrItsDefault)
{
    // The first and last counts of each range are kept, while a count outside it gives the
    // default: 120 becomes 9 for results, and 9 becomes 1023 for logs.
    const struct
    {
        const RingRules& rules;
        int nAsked;
        int nHeld;
    } cases[] = {
        {kResultRingRules, 3, 3}, {kResultRingRules, 119, 119}, {kResultRingRules, 120, 9}, {kResultRingRules, 0, 9},
        {kLogRingRules, 10, 10},  {kLogRingRules, 1024, 1024},  {kLogRingRules, 9, 1023},
    };
    for (const auto& c : cases)
    {
        CDataNodeList list(c.rules);
        ASSERT_EQ(list.Init(c.nAsked, 16, 0), 0);
        // A full list gives no node, so this ends when the list is full and the used count is its
        // capacity.
        while (list.GetWriteNode())
            list.CommitWriteNode();
        EXPECT_EQ(list.GetUsedCount(), c.nHeld) << c.nAsked;
    }
}

TEST(DataNodeList, RefusesWhatItCannotHold)
{
    CDataNodeList list;
    DATA_NODE foreign;
    EXPECT_EQ(list.Init(3, 0, 0), int32_t(0x82000004));
    EXPECT_EQ(list.GetWriteNode(), nullptr);
    EXPECT_EQ(list.ResizeMainBuffer(&foreign, 1), int32_t(0x82000003));

    ASSERT_EQ(list.Init(3, 16, 8), 0);
    DATA_NODE* pNode = list.GetWriteNode();
    // A refused size leaves the node with the buffer it had.
    EXPECT_EQ(list.ResizeMainBuffer(pNode, 0x6400401), int32_t(0x82000006));
    EXPECT_EQ(pNode->main.Size(), 16u);
    EXPECT_EQ(list.ResizeMainBuffer(pNode, 1000), 0);
    EXPECT_EQ(std::ranges::count(pNode->main.Bytes(), 0), 1000);
}

TEST(DataNodeList, KeepsTheOrderBetweenTwoThreads)
{
    // Far more than the 50 nodes asked for, so nodes must be reused while both threads run.
    constexpr int kCount = 2000;
    CDataNodeList list;
    ASSERT_EQ(list.Init(50, sizeof(int), 0), 0);
    std::jthread producer([&] {
        for (int i = 0; i < kCount; ++i)
        {
            // GetWriteNode gives null on a full list, so room is awaited before its result is
            // used.
            while (!list.CanWrite())
                std::this_thread::yield();
            *list.GetWriteNode()->main.As<int>() = i;
            list.CommitWriteNode();
        }
    });
    for (int i = 0; i < kCount; ++i)
    {
        while (!list.HasData())
            std::this_thread::yield();
        EXPECT_EQ(*list.GetReadNode()->main.As<int>(), i);
        list.ReleaseReadNode();
    }
}

TEST(BufList, NodesGoRoundOldestFirst)
{
    BufList pool;
    ASSERT_EQ(pool.CreateNodes(2, 16, 8), 0);
    BUF_LIST_NODE* pFirst = pool.GetEmptyNode();
    pool.SetNodeFlag(pFirst, 1);
    BUF_LIST_NODE* pSecond = pool.GetEmptyNode();
    ASSERT_NE(pSecond, pFirst);
    // Refused here but accepted below, once the node has been pushed as filled.
    EXPECT_EQ(pool.PushEmpty(pFirst), BufList::kBadNode);

    pool.SetNodeUser(pFirst, &pool);
    pFirst->nMainLen = 5;
    // Pushed in the reverse of the order they were taken, to show that the oldest push counts, not
    // the node's place in the pool.
    EXPECT_EQ(pool.PushFilled(pSecond), 0);
    EXPECT_EQ(pool.PushFilled(pFirst), 0);
    EXPECT_EQ(pool.GetEmptyNode(), nullptr);
    EXPECT_EQ(pool.GetFilledNode(), pSecond);
    EXPECT_EQ(pool.GetLastFilledNode(), pFirst);
    EXPECT_EQ(pool.FindFilledNode(&pool), pFirst);
    EXPECT_EQ(pool.FindFilledNode(nullptr), nullptr);

    EXPECT_EQ(pool.PushEmpty(pFirst), 0);
    EXPECT_EQ(pool.GetEmptyNode(), pFirst);
    EXPECT_EQ(pFirst->nMainLen, 0u);
}

TEST(BufList, AllocatesOnlyWhatChanges)
{
    BufList pool(CAlignedBuffer::Fill::Zero);
    ASSERT_EQ(pool.ReCreateNodes(1, 4, 0), 0);
    BUF_LIST_NODE* pNode = pool.GetEmptyNode();
    std::ranges::fill(pNode->main.Bytes(), 9);
    // Only these two bytes count as content, so growth keeps two nines and zeroes the other two
    // with the new bytes.
    pNode->nMainLen = 2;
    ASSERT_EQ(pool.ResizeNodeBuffer(pNode, 8), 0);
    EXPECT_TRUE(std::ranges::equal(pNode->main.Bytes(), std::array{9, 9, 0, 0, 0, 0, 0, 0}));

    const uint8_t* pBuffer = pNode->main.Data();
    pool.PushFilled(pNode);
    // The same count and size again, so the buffer must stay at its address.
    ASSERT_EQ(pool.ReCreateNodes(1, 8, 0), 0);
    EXPECT_EQ(pool.GetEmptyNode()->main.Data(), pBuffer);

    ASSERT_EQ(pool.ReCreateNodes(1, 0, 0), 0);
    EXPECT_EQ(pool.GetEmptyNode(), nullptr);
    EXPECT_EQ(pool.GetEmptyNodeWithoutBuffer(), pNode);
}

TEST(CatchUp, AProducerWaitsOnlyForAConsumerThatWasIdle)
{
    CCatchUp catchUp(3'600'000);
    std::atomic<bool> bRoom = false;
    const auto awaitRoom = [&] { catchUp.AwaitRoom([&] { return bRoom.load(); }); };
    awaitRoom();  // Nobody has asked for a frame yet, so this returns.

    catchUp.Idle([] { return true; });
    auto producer = std::async(std::launch::async, awaitRoom);
    // Wakes the producer without room, and it must go back to waiting. A thread that starts late
    // also times out below, so slowness cannot fail the test.
    catchUp.MadeRoom();
    EXPECT_EQ(producer.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    // Set before the call, because the producer looks at it when woken.
    bRoom = true;
    catchUp.MadeRoom();
    producer.get();
}
