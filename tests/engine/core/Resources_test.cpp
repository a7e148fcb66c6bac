// Templates by path: built on first load, shared after, rebuilt in a new runtime; folders.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

using namespace engine;

// Checks that a template path runs its builder on the first load, hands out the same object
// afterwards, and runs the builder again under a new Runtime. The registrations are made before
// either Runtime exists and serve both.
TEST(Resources, TemplatesAreBuiltOncePerRuntimeAndFoldersListTheirOwn) {
    static int built = 0;
    built = 0;
    Resources::RegisterTemplate("TestStops/Bench", [] {
        ++built;
        return GameObject::CreateTemplate("Bench");
    });
    Resources::RegisterTemplate("TestStops/Lights", [] { return GameObject::CreateTemplate("Lights"); });
    Resources::RegisterTemplate("TestStopsExtra/Other", [] { return GameObject::CreateTemplate("Other"); });
    {
        // The inner scope ends this Runtime before the second one is created.
        Runtime rt;
        GameObject* a = Resources::Load("TestStops/Bench");
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->IsTemplate());
        EXPECT_EQ(Resources::Load("TestStops/Bench"), a);
        EXPECT_EQ(built, 1);
        auto all = Resources::LoadAll("TestStops");
        ASSERT_EQ(all.size(), 2u) << "a folder holds its own entries, not a folder with a longer name";
        // Read by index, so the order counts; registration order and alphabetical order agree
        // here.
        EXPECT_EQ(all[0]->name, "Bench");
        EXPECT_EQ(all[1]->name, "Lights");
        EXPECT_EQ(Resources::Load("TestStops/Missing"), nullptr);
    }
    Runtime rt;
    EXPECT_NE(Resources::Load("TestStops/Bench"), nullptr);
    EXPECT_EQ(built, 2) << "a new runtime builds its own template";
}
