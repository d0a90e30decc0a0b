#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/failure.h"
#include "foundation/fixed_pool.h"
#include "foundation/ptr_array.h"

namespace {

// Counts live instances, so that destruction by the array is observable.
struct Tracked {
    static int alive;
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    Tracked(const Tracked& other) : value(other.value) { ++alive; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

class PtrArrayTest : public ::testing::Test {
protected:
    void SetUp() override { Tracked::alive = 0; }
    void TearDown() override { EXPECT_EQ(Tracked::alive, 0); }
};

} // namespace

TEST_F(PtrArrayTest, NewArrayIsEmpty) {
    CPtr_Array<Tracked> a;
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Items(), nullptr);
    EXPECT_EQ(a.At(0), nullptr);
    a.Clear();
    EXPECT_EQ(a.Items(), nullptr);
}

TEST_F(PtrArrayTest, GrowingKeepsTheElementsAndTheTerminatingNull) {
    CPtr_Array<Tracked> a;
    for (int i = 0; i < 101; ++i) {
        a.Push(new Tracked(i));
        ASSERT_EQ(a[a.Count()], nullptr) << i;
    }
    EXPECT_EQ(a.Count(), 101);
    a.Push(new Tracked(101));
    EXPECT_EQ(a[a.Count()], nullptr);
    for (int i = 0; i < 102; ++i) EXPECT_EQ(a.At(i)->value, i);
    EXPECT_EQ(a.At(a.Count()), nullptr);
    EXPECT_EQ(a.At(-1), nullptr);
    EXPECT_EQ(a.At(101)->value, 101);
}

TEST_F(PtrArrayTest, PopLastHandsTheElementOver) {
    CPtr_Array<Tracked> a;
    EXPECT_EQ(a.PopLast(), nullptr);
    a.Push(new Tracked(1));
    a.Push(new Tracked(2));
    Tracked* top = a.PopLast();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->value, 2);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(Tracked::alive, 2); // the popped element stays alive
    delete top;
}

TEST_F(PtrArrayTest, RemoveAtDestroysAndShifts) {
    CPtr_Array<Tracked> a;
    for (int i = 0; i < 3; ++i) a.Push(new Tracked(i));
    a.RemoveAt(0);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(a.At(0)->value, 1);
    EXPECT_EQ(a.At(1)->value, 2);
    EXPECT_EQ(a[2], nullptr);
}

TEST_F(PtrArrayTest, ClearKeepsStepAndOwnsFlag) {
    CPtr_Array<Tracked> a;
    a.SetGrowthStep(1000000);
    a.Push(new Tracked(1));
    a.Clear();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(a.GrowthStep(), 1000000);
    EXPECT_TRUE(a.Owns());
    a.Push(new Tracked(2));
    EXPECT_EQ(a.At(0)->value, 2);
}

TEST_F(PtrArrayTest, AssignmentCopiesOwnedAndSharesUnowned) {
    CPtr_Array<Tracked> owner;
    owner.SetGrowthStep(7);
    owner.PushCopy(Tracked(5));
    owner.PushCopy(Tracked(6));

    CPtr_Array<Tracked> deep;
    deep = owner;
    EXPECT_TRUE(deep.Owns());
    EXPECT_EQ(deep.GrowthStep(), 7);
    EXPECT_EQ(deep.Count(), 2);
    EXPECT_NE(deep.At(0), owner.At(0));
    EXPECT_EQ(deep.At(1)->value, 6);
    EXPECT_EQ(Tracked::alive, 4);

    CPtr_Array<Tracked> view;
    view.SetOwns(false);
    view.AssignPointers(owner.Items(), owner.Count());
    CPtr_Array<Tracked> shared;
    shared = view;
    EXPECT_FALSE(shared.Owns());
    EXPECT_EQ(shared.At(0), owner.At(0));
    shared.Clear();
    EXPECT_EQ(Tracked::alive, 4); // shared elements are not destroyed
}

TEST_F(PtrArrayTest, AssignCopiesTakesAStretch) {
    CPtr_Array<Tracked> source;
    for (int i = 0; i < 5; ++i) source.Push(new Tracked(i));
    CPtr_Array<Tracked> part;
    part.AssignCopies(source.Items(), 1, 4);
    ASSERT_EQ(part.Count(), 3);
    EXPECT_EQ(part.At(0)->value, 1);
    EXPECT_EQ(part.At(2)->value, 3);
    EXPECT_EQ(part[3], nullptr);
}

TEST_F(PtrArrayTest, ItemIsNotLostWhenTheArrayCannotGrow) {
    // A growth step at the size limit makes the first growth fail, as running
    // out of memory does, before anything is allocated.
    for (bool owns : {true, false}) {
        CPtr_Array<Tracked> array;
        array.SetOwns(owns);
        array.SetGrowthStep(0x7FFFFFFE);
        Tracked* item = new Tracked(1);
        bool failed = false;
        try {
            array.Push(item);
        } catch (const CFailure&) {
            failed = true;
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(array.Count(), 0);
        // An owning array took the item and destroyed it; one that does not own
        // its elements leaves it to the caller.
        EXPECT_EQ(Tracked::alive, owns ? 0 : 1) << owns;
        if (!owns) delete item;
    }
}

namespace {

// A record of an odd size with a wider alignment, taken from its pool.
struct Pooled {
    alignas(8) std::int64_t first;
    std::int32_t second;
    char third;

    POLYTRAN_POOLED(Pooled)
};
struct LargerPooled : Pooled {
    std::int64_t extra;
};

} // namespace

// Records from the pool do not overlap, are aligned, survive their
// neighbours' release, and a released slot is the next one handed out; a
// larger derived record comes from the heap.  Across several blocks.
TEST(FixedPool, RecordsKeepTheirValuesAndSlotsAreReused) {
    constexpr int kCount = 10000;
    std::vector<Pooled*> table;
    for (int i = 0; i < kCount; ++i) {
        auto* record = new Pooled{i, -i, static_cast<char>(i)};
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(record) % alignof(Pooled), 0u);
        table.push_back(record);
    }
    std::vector<Pooled*> released;
    for (int i = 0; i < kCount; i += 3) {
        released.push_back(table[static_cast<std::size_t>(i)]);
        delete table[static_cast<std::size_t>(i)];
        table[static_cast<std::size_t>(i)] = nullptr;
    }
    for (int i = 0; i < kCount; ++i) {
        if (i % 3 == 0) continue;
        const Pooled& record = *table[static_cast<std::size_t>(i)];
        EXPECT_EQ(record.first, i);
        EXPECT_EQ(record.second, -i);
        EXPECT_EQ(record.third, static_cast<char>(i));
    }
    auto* again = new Pooled{7, 7, 7};
    if (kRecordsPooled) {
        EXPECT_EQ(again, released.back());
    }
    delete again;
    auto* larger = new LargerPooled{};
    larger->extra = 5;
    EXPECT_EQ(larger->extra, 5);
    delete larger;
    for (Pooled* record : table) delete record;
    table.clear();
    // Every record released: the blocks went back, and the pool starts afresh.
    auto* fresh = new Pooled{1, 2, 3};
    EXPECT_EQ(fresh->second, 2);
    delete fresh;
}
