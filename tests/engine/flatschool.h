#pragma once
// A seeded synthetic school built straight into the engine's flat state: marks in a few
// subjects and their total, two balanced attributes, bundles, scatter groups and presets
// that narrow or fix the candidate classes of some students.

#include "engine/divisionstate.h"
#include "engine/evalcore.h"
#include "foundation/randomsource.h"

#include <algorithm>
#include <memory>
#include <vector>

struct FlatSchool {
  std::unique_ptr<TEvalCore> core;
  std::unique_ptr<TDivisionState> state;

  // scatterGroups: -1 for one group of 4 per 60 students, else that many groups of two to
  // four members drawn at random.
  FlatSchool(int students, int classes, std::uint64_t seed, int pairBundles = 3,
             int tripleBundles = 1, int presetPercent = 5, int scatterGroups = -1) {
    RandomSource::setSeed(seed);
    core = std::make_unique<TEvalCore>(classes, students);
    const double share = double(students) / classes;
    QList<double> sizes(classes, share);
    // Subjects and their total.
    const int subjects = 4;
    std::vector<std::vector<double>> marks(size_t(subjects + 1),
                                           std::vector<double>(size_t(students), 0.0));
    for (int s = 0; s < students; ++s)
      for (int j = 0; j < subjects; ++j) {
        marks[size_t(j)][size_t(s)] = 30 + double(RandomSource::below(141)) * 0.5;
        marks[size_t(subjects)][size_t(s)] += marks[size_t(j)][size_t(s)];
      }
    std::vector<std::vector<std::pair<int, double>>> touches{size_t(students)};
    for (int j = 0; j <= subjects; ++j) {
      double total = 0;
      for (int s = 0; s < students; ++s)
        total += marks[size_t(j)][size_t(s)];
      const int item = core->addAverageItem(1.0, j == subjects ? 6.0 : 2.0, students, total);
      for (int s = 0; s < students; ++s)
        touches[size_t(s)].push_back({item, marks[size_t(j)][size_t(s)]});
      if (j == subjects) {
        // A counting segment: the top quarter of the total.
        std::vector<double> sorted = marks[size_t(j)];
        std::sort(sorted.begin(), sorted.end());
        const double cut = sorted[size_t(students * 3 / 4)];
        int n = 0;
        for (int s = 0; s < students; ++s)
          n += marks[size_t(j)][size_t(s)] >= cut ? 1 : 0;
        const int seg = core->addShareItem(1.0, (n / double(classes) / 15 + 1) * 0.125, n,
                                           double(n), sizes, students);
        for (int s = 0; s < students; ++s)
          if (marks[size_t(j)][size_t(s)] >= cut)
            touches[size_t(s)].push_back({seg, 1.0});
      }
    }
    // Gender and one attribute of 3 values.
    for (const int values : {2, 3}) {
      std::vector<int> value(size_t(students), 0);
      std::vector<int> counts(size_t(values), 0);
      for (int s = 0; s < students; ++s) {
        value[size_t(s)] = int(RandomSource::below(std::uint64_t(values)));
        ++counts[size_t(value[size_t(s)])];
      }
      for (int v = 0; v < values; ++v) {
        const int item =
            core->addShareItem(1.0, (counts[size_t(v)] / double(classes) / 15 + 1) * 0.125,
                               counts[size_t(v)], double(counts[size_t(v)]), sizes, students);
        for (int s = 0; s < students; ++s)
          if (value[size_t(s)] == v)
            touches[size_t(s)].push_back({item, 1.0});
      }
    }
    // Scatter groups of 4 students, or many of 2 to 4.
    for (int g = 0; scatterGroups < 0 && g < std::max(1, students / 60); ++g) {
      const int item = core->addScatterItem(1.0);
      for (int k = 0; k < 4; ++k)
        touches[size_t((g * 37 + k * 11) % students)].push_back({item, 0});
    }
    for (int g = 0; g < scatterGroups; ++g) {
      const int item = core->addScatterItem(1.0);
      std::vector<int> members;
      while (int(members.size()) < 2 + g % 3) {
        const int s = int(RandomSource::below(std::uint64_t(students)));
        if (std::find(members.begin(), members.end(), s) == members.end())
          members.push_back(s);
      }
      for (const int s : members)
        touches[size_t(s)].push_back({item, 0});
    }
    for (int s = 0; s < students; ++s)
      for (auto [item, value] : touches[size_t(s)])
        core->addTouch(s, item, value);
    core->finishBuild();

    QList<TDivisionState::ClassInfo> infos(classes, TDivisionState::ClassInfo{-1});
    state = std::make_unique<TDivisionState>(*core, infos);
    QList<int> all;
    for (int c = 0; c < classes; ++c)
      all.append(c);
    const int whole = state->addGroup(all, students, 0);
    for (int s = 0; s < students; ++s)
      state->setStudentGroup(s, whole);
    // Presets: some students fixed to one class, some limited to half the classes.
    for (int s = 0; s < students; ++s) {
      if (int(RandomSource::below(100)) >= presetPercent)
        continue;
      if (s % 2 == 0) {
        const int c = int(RandomSource::below(std::uint64_t(classes)));
        state->setStudentGroup(s, state->addGroup({c}, share, 0));
      } else {
        QList<int> half;
        for (int c = s % 2; c < classes; c += 2)
          half.append(c);
        state->setStudentGroup(s, state->addGroup(half, share * half.size(), 0));
      }
    }
    // Bundles from the end of the list, members sharing the first member's group.
    int next = students - 1;
    for (int k = 0; k < pairBundles + tripleBundles; ++k) {
      const int size = k < pairBundles ? 2 : 3;
      QList<int> members;
      for (int i = 0; i < size; ++i)
        members.prepend(next--);
      for (const int s : members)
        state->setStudentGroup(s, whole);
      state->addBundle(members);
    }
  }
};
