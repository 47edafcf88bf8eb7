import { YES_NO, type ChoiceOption, type PanelSpec } from './types';

/** The rebuild reads the messages at indices 0 to 19, so no more can be added. */
export const MAX_MESSAGES = 20;

const DISPOSITIONS: readonly ChoiceOption[] = [
  { value: 'burial', label: 'Burial' },
  { value: 'cremation', label: 'Cremation' },
  { value: 'body-donation', label: 'Body Donation to Science' },
  { value: 'natural-burial', label: 'Natural/Green Burial' },
  { value: 'other', label: 'Other' },
];

const FLOWERS_AND_DONATIONS: readonly ChoiceOption[] = [
  { value: 'flowers', label: 'I would like flowers at my service' },
  { value: 'donations', label: 'I prefer donations to charity in lieu of flowers' },
  { value: 'both', label: 'Both flowers and charitable donations are welcome' },
];

/** `FinalWishesForm`, the panel of the view final-wishes. */
export const FINAL_WISHES_PANEL: PanelSpec = {
  view: 'final-wishes',
  title: 'Final Wishes',
  text: 'Store all important information that your family and advisors may need.',
  elements: [
    {
      kind: 'block',
      title: 'Funeral Arrangements',
      text: 'Document your wishes regarding your funeral and final arrangements to provide guidance to your loved ones.',
      children: [
        {
          kind: 'select',
          key: 'finalWishes.funeralPreferences',
          label: 'Funeral Preferences',
          prompt: 'Select preference',
          options: [
            { value: 'traditional', label: 'Traditional Funeral' },
            { value: 'memorial-service', label: 'Memorial Service' },
            { value: 'celebration-of-life', label: 'Celebration of Life' },
            { value: 'private-family', label: 'Private Family Service' },
            { value: 'no-service', label: 'No Service' },
            { value: 'other', label: 'Other' },
          ],
        },
        {
          kind: 'text',
          key: 'finalWishes.funeralHomePreference',
          label: 'Funeral Home Preference',
          placeholder: 'Name of preferred funeral home, if any',
        },
        {
          kind: 'radio',
          key: 'finalWishes.bodyDispositionPreference',
          label: 'Body Disposition Preference',
          options: DISPOSITIONS,
        },
        {
          kind: 'text',
          key: 'finalWishes.cemeteryPreference',
          label: 'If Burial: Cemetery Preference',
          placeholder: 'Name and location of cemetery',
          when: [{ key: 'finalWishes.bodyDispositionPreference', is: ['burial'] }],
        },
        {
          kind: 'text',
          key: 'finalWishes.dispositionOfAshes',
          label: 'If Cremation: Disposition of Ashes',
          placeholder: 'e.g., Scattered at a specific location, placed in an urn, interred at a columbarium, etc.',
          when: [{ key: 'finalWishes.bodyDispositionPreference', is: ['cremation'] }],
        },
        {
          kind: 'radio',
          key: 'finalWishes.hasPrepaidFuneralPlan',
          label: 'Do you have a prepaid funeral plan?',
          options: YES_NO,
        },
        {
          kind: 'text',
          key: 'finalWishes.prepaidPlanDetails',
          label: 'Prepaid Plan Details',
          placeholder: "Provider, policy number, what's included, contact information",
          when: [{ key: 'finalWishes.hasPrepaidFuneralPlan', is: ['yes'] }],
        },
      ],
    },
    {
      kind: 'block',
      title: 'Service Details',
      children: [
        {
          kind: 'text',
          key: 'finalWishes.serviceLocationPreference',
          label: 'Service Location Preference',
          placeholder: 'e.g., Church, funeral home, outdoors, etc.',
        },
        {
          kind: 'text',
          key: 'finalWishes.religiousConsiderations',
          label: 'Religious Considerations',
          placeholder: 'Any religious customs, traditions, or officiants you would like included',
        },
        {
          kind: 'text',
          key: 'finalWishes.musicPreferences',
          label: 'Music Preferences',
          placeholder: 'Any songs or hymns you would like played',
        },
        {
          kind: 'text',
          key: 'finalWishes.readingsOrPoems',
          label: 'Readings or Poems',
          placeholder: 'Readings, poems, or passages you would like included',
        },
        {
          kind: 'text',
          key: 'finalWishes.eulogyPreference',
          label: 'Eulogy Preference',
          placeholder: 'Who you would like to deliver eulogies or speeches, or specific things you want like mentioned',
        },
        { kind: 'radio', key: 'finalWishes.flowersAndDonations', label: 'Flowers and Donations', options: FLOWERS_AND_DONATIONS },
        {
          kind: 'text',
          key: 'finalWishes.preferredCharitiesForDonations',
          label: 'Preferred Charities for Donations',
          placeholder: 'Names of charities you would like to receive donations',
          when: [{ key: 'finalWishes.flowersAndDonations', is: ['donations', 'both'] }],
        },
        {
          kind: 'text',
          key: 'finalWishes.preferredFlowerTypes',
          label: 'Preferred Flower Types/Arrangements',
          placeholder: 'Any specific flowers or arrangements you prefer',
          when: [{ key: 'finalWishes.flowersAndDonations', is: ['flowers', 'both'] }],
        },
      ],
    },
    {
      kind: 'block',
      title: 'Personal Touches & Final Wishes',
      children: [
        {
          kind: 'text',
          key: 'finalWishes.clothingJewelryPreference',
          label: 'Clothing/Jewelry Preference',
          placeholder: 'Specific clothing or jewelry you would like to be dressed in',
        },
        {
          kind: 'text',
          key: 'finalWishes.memorialDisplays',
          label: 'Memorial Displays',
          placeholder: 'Any photos, memorabilia, or displays you would like at your service',
        },
        {
          kind: 'text',
          key: 'finalWishes.specialInstructionsForReception',
          label: 'Special Instructions for Reception/Gathering',
          placeholder: 'Location preferences, food/drink suggestions, tone of gathering',
        },
        {
          kind: 'text',
          key: 'finalWishes.obituaryPreferences',
          label: 'Obituary Preferences',
          placeholder: 'Information to include or exclude in your obituary, preferences for where it should be published',
        },
        {
          kind: 'text',
          key: 'finalWishes.headstoneMemorialMarkerPreferences',
          label: 'Headstone/Memorial Marker Preferences',
          placeholder: 'Type, material, inscription ideas',
        },
        {
          kind: 'text',
          key: 'finalWishes.digitalMemorialPreferences',
          label: 'Digital Memorial Preferences',
          placeholder: 'Preferences for online memorials, social media accounts, etc.',
        },
      ],
    },
    {
      kind: 'block',
      title: 'Messages to Loved Ones',
      text: 'Use this space to leave special messages or letters for family members or friends. These can be words of comfort, advice, or personal sentiments.',
      children: [
        {
          kind: 'textarea',
          key: 'finalWishes.generalMessageToAll',
          label: 'General Message to All',
          placeholder: "A general message you'd like to leave for all your loved ones",
        },
        {
          kind: 'collected',
          path: 'finalWishes.messages',
          heading: 'Specific Messages',
          rebuild: { limit: MAX_MESSAGES, none: 'keep' },
          max: MAX_MESSAGES,
          maxNote: `You can leave up to ${MAX_MESSAGES} specific messages.`,
          itemTitle: 'Message ',
          removeLabel: 'Remove',
          addLabel: 'Add Message',
          item: [
            { kind: 'text', key: 'recipient', label: 'Recipient', placeholder: 'Name of person' },
            { kind: 'textarea', key: 'message', label: 'Message', placeholder: 'Your personal message to this person' },
          ],
        },
        {
          kind: 'note',
          text: 'For more extensive messages, you may wish to create separate letters and store them with your important documents.',
        },
      ],
    },
    {
      kind: 'block',
      title: 'Legacy & Ethical Wishes',
      children: [
        {
          kind: 'textarea',
          key: 'finalWishes.valuesAndPrinciples',
          label: 'Values & Principles',
          placeholder:
            'The core values and principles that have guided your life and that you hope your family will remember and carry forward',
        },
        {
          kind: 'text',
          key: 'finalWishes.legacyProjectsOrWishes',
          label: 'Legacy Projects or Wishes',
          placeholder: "Any projects, causes, or traditions you hope will continue after you're gone",
        },
        {
          kind: 'text',
          key: 'finalWishes.ethicalPreferencesForEstate',
          label: 'Ethical Preferences for Estate',
          placeholder:
            'Any ethical considerations for how your estate is managed (e.g., environmentally responsible investments, avoiding certain industries)',
        },
        {
          kind: 'text',
          key: 'finalWishes.familyHeirloomsAndMementos',
          label: 'Family Heirlooms & Mementos',
          placeholder:
            'Special items and who you would like to receive them (Note: This is not legally binding - use your will for legally binding bequests)',
        },
      ],
    },
  ],
};
