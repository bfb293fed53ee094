// Components: vertex (and face, CV) components named in selection strings, merged per shape in
// selection order, and the single-indexed component function set.

#include <maya/MDagPath.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MItMeshVertex.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayahost/Geometry.h>

#include <gtest/gtest.h>

#include "HostTestSupport.h"

namespace {

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hosttest::freshScene();
    mhost::makePolyCube("cube");
    mhost::makeCurve("road", {MPoint(0, 0, 0), MPoint(1, 0, 0), MPoint(2, 0, 0)}, {0, 1, 2}, 1, 1);
  }
};

MIntArray elementsOf(const MSelectionList& list, unsigned int index, MDagPath* path = nullptr) {
  MDagPath p;
  MObject component;
  EXPECT_TRUE(list.getDagPath(index, p, component));
  if (path) *path = p;
  MIntArray elements;
  MFnSingleIndexedComponent(component).getElements(elements);
  return elements;
}

TEST_F(ComponentTest, SelectionStringsNameVerticesOfTheShape) {
  MSelectionList list;
  ASSERT_TRUE(list.add("cube.vtx[3]"));
  MDagPath path;
  EXPECT_EQ(mhost::itemsOf(elementsOf(list, 0, &path)), (std::vector<int>{3}));
  EXPECT_EQ(path.fullPathName(), MString("|cube|cubeShape"));
  MObject component;
  list.getDagPath(0, path, component);
  EXPECT_EQ(component.apiType(), MFn::kMeshVertComponent);

  // More of the same shape's vertices join its item in the order given; ranges include both ends.
  ASSERT_TRUE(list.add("cube.vtx[7]"));
  ASSERT_TRUE(list.add("cubeShape.vtx[1:2]"));
  ASSERT_TRUE(list.add("cube.vtx[3]"));
  EXPECT_EQ(list.length(), 1u);
  EXPECT_EQ(mhost::itemsOf(elementsOf(list, 0)), (std::vector<int>{3, 7, 1, 2}));
  MStringArray strings;
  list.getSelectionStrings(strings);
  EXPECT_EQ(mhost::itemsOf(strings), (std::vector<MString>{"cube.vtx[3]", "cube.vtx[7]", "cube.vtx[1:2]"}));

  // Faces are another kind: another item. The whole set with [*].
  ASSERT_TRUE(list.add("cube.f[*]"));
  EXPECT_EQ(list.length(), 2u);
  EXPECT_EQ(mhost::itemsOf(elementsOf(list, 1)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  MSelectionList curve;
  ASSERT_TRUE(curve.add("road.cv[1:2]"));
  EXPECT_EQ(mhost::itemsOf(elementsOf(curve, 0)), (std::vector<int>{1, 2}));

  // The iterator walks the component's vertices in its order.
  MSelectionList picked;
  picked.add("cube.vtx[6]");
  picked.add("cube.vtx[0]");
  MDagPath shape;
  MObject vertices;
  picked.getDagPath(0, shape, vertices);
  MIntArray walked;
  for (MItMeshVertex it(shape, vertices); !it.isDone(); it.next()) walked.append(it.index());
  EXPECT_EQ(mhost::itemsOf(walked), (std::vector<int>{6, 0}));
}

TEST_F(ComponentTest, BadComponentStringsAddNothing) {
  const char* bad[] = {"cube.vtx[8]", "cube.vtx[5:2]", "cube.vtx[a]", "cube.vtx[-1]", "nosuch.vtx[0]",
                       "cube.uv[0]",  "cube.vtx[]",    "road.vtx[0]", "cube.cv[0]",   "cube.vtx[1:99]"};
  for (const char* text : bad) {
    MSelectionList list;
    EXPECT_EQ(list.add(text), MS::kInvalidParameter) << text;
    EXPECT_EQ(list.length(), 0u) << text;
  }
}

TEST_F(ComponentTest, SingleIndexedComponentFunctionSet) {
  MFnSingleIndexedComponent fn;
  MStatus s;
  fn.create(MFn::kMeshVertComponent, &s);
  ASSERT_TRUE(s);
  for (int e : {4, 2, 4, 9}) EXPECT_TRUE(fn.addElement(e));
  EXPECT_EQ(fn.addElement(-1), MS::kInvalidParameter);
  MIntArray elements;
  fn.getElements(elements);
  EXPECT_EQ(mhost::itemsOf(elements), (std::vector<int>{4, 2, 9}));
  EXPECT_EQ(fn.elementCount(), 3);
  EXPECT_EQ(fn.element(1), 2);
  EXPECT_EQ(fn.componentType(), MFn::kMeshVertComponent);
  EXPECT_FALSE(fn.isComplete());

  MFnSingleIndexedComponent whole;
  MObject all = whole.create(MFn::kMeshVertComponent);
  whole.setCompleteData(5);
  EXPECT_TRUE(whole.isComplete());
  EXPECT_EQ(whole.elementCount(), 5);
  MFnSingleIndexedComponent same;
  MObject listed = same.create(MFn::kMeshVertComponent);
  same.addElements(mhost::arrayOf<MIntArray>({4, 3, 2, 1, 0}));
  EXPECT_TRUE(whole.isEqual(listed));

  MFnSingleIndexedComponent wrong;
  wrong.create(MFn::kSurfaceCVComponent, &s);
  EXPECT_EQ(s, MS::kInvalidParameter);
}

}  // namespace
