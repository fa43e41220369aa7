// Whether the engine has a GPU to composite with decides how it paints (host/shell/gtk/webview.cpp).
#include <gtest/gtest.h>

#include <fstream>

#include "shell/render_node.h"

namespace fs = std::filesystem;

namespace {

class RenderNode : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("j7-dri-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void node(const char* name) { std::ofstream(dir_ / name).put('\0'); }

  fs::path dir_;
};

TEST_F(RenderNode, NoFolderOrNoRenderNodeMeansNoGpu) {
  EXPECT_FALSE(shell::hasUsableRenderNode(dir_ / "missing"));
  EXPECT_FALSE(shell::hasUsableRenderNode(dir_));
  node("card0");  // a display controller alone renders nothing
  EXPECT_FALSE(shell::hasUsableRenderNode(dir_));
}

TEST_F(RenderNode, ARenderNodeThisUserMayOpenMeansAGpu) {
  node("card0");
  node("renderD128");
  EXPECT_TRUE(shell::hasUsableRenderNode(dir_));
}

}  // namespace
