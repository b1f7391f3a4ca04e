// The workflow command group: one lock disables every command; unlocking restores each
// command's own state, including changes made while locked.
#include "platform/CommandGroup.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace quillmap {
namespace {

TEST(CommandGroupTest, LockDisablesAllAndUnlockRestoresEachState) {
    QWidget window;
    auto *load = new QPushButton(&window);
    auto *index = new QPushButton(&window);
    auto *other = new QPushButton(&window);
    CommandGroup group;
    group.Add(load, true);
    group.Add(index, false);
    EXPECT_TRUE(load->isEnabled());
    EXPECT_FALSE(index->isEnabled());

    group.Lock();
    EXPECT_TRUE(group.Locked());
    EXPECT_FALSE(load->isEnabled());
    EXPECT_FALSE(index->isEnabled());
    EXPECT_TRUE(other->isEnabled()); // not in the group
    group.SetEnabled(index, true);   // e.g. a load that completes while locked
    EXPECT_FALSE(index->isEnabled());
    EXPECT_TRUE(group.IsEnabled(index));

    group.Lock(); // nested
    group.Unlock();
    EXPECT_FALSE(load->isEnabled());
    group.Unlock();
    EXPECT_FALSE(group.Locked());
    EXPECT_TRUE(load->isEnabled());
    EXPECT_TRUE(index->isEnabled());

    group.Unlock(); // unbalanced: ignored
    EXPECT_FALSE(group.Locked());
    group.SetEnabled(load, false);
    EXPECT_FALSE(load->isEnabled());
    group.SetEnabled(other, false); // outside the group: applied directly
    EXPECT_FALSE(other->isEnabled());
}

TEST(CommandGroupTest, ScopeAndDeletedControls) {
    CommandGroup group;
    auto kept = std::make_unique<QPushButton>();
    auto gone = std::make_unique<QPushButton>();
    group.Add(kept.get());
    group.Add(gone.get());
    group.Add(kept.get(), true); // added once
    EXPECT_EQ(group.Size(), 2);
    {
        CommandGroup::Scope scope(group);
        EXPECT_FALSE(kept->isEnabled());
        gone.reset(); // a control deleted during an operation
    }
    EXPECT_TRUE(kept->isEnabled());
}

} // namespace
} // namespace quillmap
