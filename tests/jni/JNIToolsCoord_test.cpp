// The coordinate entry points against a minimal fake JNI function table, for
// the paths a real JVM cannot be made to take on demand (array creation
// failing).
#include <jni.h>

#include <cstring>

#include <gtest/gtest.h>

extern "C" {
// These declarations spell out the exported JNI names by hand, so the test calls the entry points
// as plain functions. Names and parameter types must match the definitions exactly, since extern
// "C" linkage does not check the parameters.
jdoubleArray Java_com_mirvo_tesselplatform_comjni_tools_JNITools_wgsToMirvo(JNIEnv*, jobject,
                                                                            jdouble, jdouble);
jdoubleArray Java_com_mirvo_tesselplatform_comjni_tools_JNITools_gcjToMirvo(JNIEnv*, jobject,
                                                                            jdouble, jdouble);
jdoubleArray Java_com_mirvo_tesselplatform_comjni_tools_JNITools_mirvoToGcj(JNIEnv*, jobject,
                                                                            jdouble, jdouble);
}

namespace {

using EntryPoint = jdoubleArray (*)(JNIEnv*, jobject, jdouble, jdouble);

// One record of the array calls an entry point makes. The -1 defaults are values no valid call
// passes, so a call that never came cannot be mistaken for one that passed 0.
struct FakeJvm {
  bool fail_new = false;
  int new_calls = 0;
  jsize new_length = -1;
  int set_calls = 0;
  jsize set_start = -1;
  jsize set_length = -1;
  jdouble values[2] = {0.0, 0.0};
  _jobject array_object;  // what NewDoubleArray hands out
};

// Functions in a JNI table carry no user data, so the fakes reach the running test's record
// through this pointer. It is valid only between SetUp and TearDown.
FakeJvm* g_fake = nullptr;

// The call is counted before the failure check, so refused allocations show up in new_calls too.
jdoubleArray JNICALL FakeNewDoubleArray(JNIEnv*, jsize length) {
  ++g_fake->new_calls;
  g_fake->new_length = length;
  if (g_fake->fail_new) return nullptr;
  return reinterpret_cast<jdoubleArray>(&g_fake->array_object);
}

void JNICALL FakeSetDoubleArrayRegion(JNIEnv*, jdoubleArray array, jsize start, jsize length,
                                      const jdouble* buf) {
  EXPECT_EQ(array, reinterpret_cast<jdoubleArray>(&g_fake->array_object));
  ++g_fake->set_calls;
  g_fake->set_start = start;
  g_fake->set_length = length;
  // Only a length of exactly 2 fits `values`. Any other length is recorded but not copied, so a
  // wrong length fails an expectation instead of overrunning the array.
  if (length == 2) std::memcpy(g_fake->values, buf, sizeof(g_fake->values));
}

class JNIToolsCoordTest : public testing::Test {
 protected:
  void SetUp() override {
    std::memset(&table_, 0, sizeof(table_));  // any other call crashes the test
    table_.NewDoubleArray = FakeNewDoubleArray;
    table_.SetDoubleArrayRegion = FakeSetDoubleArrayRegion;
    env_.functions = &table_;
    g_fake = &fake_;
  }
  void TearDown() override { g_fake = nullptr; }

  // env_ holds just a pointer to table_, so both live in the fixture and last as long as the test
  // body.
  JNINativeInterface_ table_;
  JNIEnv env_;
  FakeJvm fake_;
};

TEST_F(JNIToolsCoordTest, WritesLatitudeThenLongitudeIntoANewArray) {
  const struct {
    EntryPoint entry;
    const char* name;
  } entries[] = {
      {Java_com_mirvo_tesselplatform_comjni_tools_JNITools_wgsToMirvo, "wgsToMirvo"},
      {Java_com_mirvo_tesselplatform_comjni_tools_JNITools_gcjToMirvo, "gcjToMirvo"},
      {Java_com_mirvo_tesselplatform_comjni_tools_JNITools_mirvoToGcj, "mirvoToGcj"},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // A fresh record for each entry point keeps the expected counts at 1. Assigning to fake_
    // leaves its address alone, so g_fake stays valid.
    fake_ = FakeJvm();
    // Paris lies outside every conversion's bounds: it comes back as given.
    jdoubleArray result = e.entry(&env_, nullptr, 48.85, 2.35);
    EXPECT_EQ(result, reinterpret_cast<jdoubleArray>(&fake_.array_object));
    EXPECT_EQ(fake_.new_calls, 1);
    EXPECT_EQ(fake_.new_length, 2);
    EXPECT_EQ(fake_.set_calls, 1);
    EXPECT_EQ(fake_.set_start, 0);
    EXPECT_EQ(fake_.set_length, 2);
    EXPECT_EQ(fake_.values[0], 48.85);
    EXPECT_EQ(fake_.values[1], 2.35);
  }
}

TEST_F(JNIToolsCoordTest, WgsToMirvoShiftsBeijing) {
  ASSERT_NE(Java_com_mirvo_tesselplatform_comjni_tools_JNITools_wgsToMirvo(&env_, nullptr,
                                                                           39.915, 116.404),
            nullptr);
  // The input 39.915, 116.404 moves by about +0.007704 and +0.012633 degrees. The tolerance is
  // half a unit of the sixth decimal, the precision of the expected numbers.
  EXPECT_NEAR(fake_.values[0], 39.922704, 5e-7);
  EXPECT_NEAR(fake_.values[1], 116.416633, 5e-7);
}

TEST_F(JNIToolsCoordTest, NullWhenTheArrayCannotBeMade) {
  fake_.fail_new = true;
  EXPECT_EQ(Java_com_mirvo_tesselplatform_comjni_tools_JNITools_wgsToMirvo(&env_, nullptr,
                                                                           39.915, 116.404),
            nullptr);
  EXPECT_EQ(Java_com_mirvo_tesselplatform_comjni_tools_JNITools_gcjToMirvo(&env_, nullptr,
                                                                           39.915, 116.404),
            nullptr);
  EXPECT_EQ(Java_com_mirvo_tesselplatform_comjni_tools_JNITools_mirvoToGcj(&env_, nullptr,
                                                                           39.915, 116.404),
            nullptr);
  // One attempt for each of the three entry points: none of them retries after a failed
  // allocation.
  EXPECT_EQ(fake_.new_calls, 3);
  EXPECT_EQ(fake_.set_calls, 0);  // nothing is copied into a missing array
}

}  // namespace
