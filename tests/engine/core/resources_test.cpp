/*
 * Checks that templates are found by name, that adding a name again replaces the earlier recipe,
 * and that a failed look-up gives null and one log line.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/world.h"

namespace {

engine::Template named(const std::string& name, const std::string& object_name) {
  // The object's name is captured by copy, since the recipe runs after this function has returned.
  return {name,
          [object_name](engine::World& w, engine::SceneObject* parent) -> engine::SceneObject& {
            return w.create_object(object_name, parent);
          }};
}

TEST(Resources, TemplatesAreLoadedByNameAndALaterOneOfTheSameNameReplacesTheFirst) {
  engine::set_log_echo(false);
  engine::clear_log();
  engine::World world;
  auto& resources = world.service<engine::Resources>();
  resources.add(named("Dialog", "first"));
  resources.add(named("Dialog", "second"));
  ASSERT_TRUE(resources.has("Dialog"));
  EXPECT_EQ(world.instantiate(*resources.load("Dialog"))->name, "second");

  EXPECT_EQ(resources.load("Nothing"), nullptr);
  EXPECT_EQ(resources.load("Nothing"), nullptr);
  // Two failed look-ups, one line: repeats are not logged again.
  EXPECT_EQ(engine::log_count("no template named Nothing in the resources"), 1);
}

}  // namespace
