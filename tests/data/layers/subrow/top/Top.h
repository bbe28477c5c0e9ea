#pragma once
// Keeps its row.
