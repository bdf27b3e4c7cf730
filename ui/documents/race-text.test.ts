import { describe, expect, it } from 'vitest';
import { describeRaceCategories, describeRaceForPrint, formatDistanceKm, formatStartTime } from './race-text';

describe('race descriptions', () => {
  it.each([
    { gender_filter: 'F', age_filter: 'U11,U13', distance_km: 2.5, print: 'Women · U11/U13 · 2.5km', categories: 'Female · U11,U13' },
    { gender_filter: 'M', age_filter: null, distance_km: 5, print: 'Men · 5km', categories: 'Male' },
    { gender_filter: null, age_filter: 'U17, U20', distance_km: 6, print: 'U17/ U20 · 6km', categories: 'U17, U20' },
    { gender_filter: null, age_filter: null, distance_km: 3, print: '3km', categories: 'All categories' },
    { gender_filter: '', age_filter: '', distance_km: 1.25, print: '1.25km', categories: 'All categories' },
  ])('$print / $categories', ({ print, categories, ...race }) => {
    expect(describeRaceForPrint(race)).toBe(print);
    expect(describeRaceCategories(race)).toBe(categories);
  });

  it.each([
    ['09:30', '09:30'],
    ['09:30:00', '09:30'],
    [null, '—'],
    ['', '—'],
  ])('formatStartTime(%j) = %j', (input, output) => {
    expect(formatStartTime(input)).toBe(output);
  });

  it.each([
    [5, '5 KM'],
    [2.5, '2.5 KM'],
    [5.0, '5 KM'],
    [0.8, '0.8 KM'],
  ])('formatDistanceKm(%j) = %j', (input, output) => {
    expect(formatDistanceKm(input)).toBe(output);
  });
});
