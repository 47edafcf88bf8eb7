import { countList } from './listShapes';
import { YES_NO, type ElementSpec, type PanelSpec } from './types';

const ASSOCIATED_EMAIL_PHONE: ElementSpec = {
  kind: 'text',
  key: 'associatedEmailPhone',
  label: 'Associated Email/Phone',
  placeholder: 'Email or phone used for this account',
};

const SECURITY_NOTES: ElementSpec = {
  kind: 'textarea',
  key: 'securityNotes',
  label: 'Security Notes',
  placeholder: '2FA method, security questions, etc. Do not include actual passwords.',
};

/** `DigitalAccountsForm`, the panel of the view digital-accounts. */
export const DIGITAL_ACCOUNTS_PANEL: PanelSpec = {
  view: 'digital-accounts',
  title: 'Digital Accounts',
  text: 'Record your digital accounts and access information for your family.',
  elements: [
    {
      kind: 'block',
      title: 'Email Accounts',
      text: 'Record your email accounts to provide access to your digital communications.',
      children: [
        countList(
          'digital.email',
          'How many email accounts would you like to document?',
          'Email Account ',
          'Add Another Email Account',
          [
            { kind: 'text', key: 'emailAddress', label: 'Email Address', placeholder: 'name@example.com' },
            {
              kind: 'text',
              key: 'usernameLogin',
              label: 'Username/Login',
              placeholder: 'Username if different from email address',
            },
            { kind: 'text', key: 'recoveryEmailPhone', label: 'Recovery Email/Phone', placeholder: 'Recovery email or number' },
            {
              kind: 'select',
              key: 'emailProvider',
              label: 'Email Provider',
              prompt: 'Select provider',
              options: [
                { value: 'gmail', label: 'Gmail' },
                { value: 'outlook', label: 'Outlook/Hotmail' },
                { value: 'yahoo', label: 'Yahoo Mail' },
                { value: 'icloud', label: 'iCloud' },
                { value: 'protonmail', label: 'ProtonMail' },
                { value: 'other', label: 'Other' },
              ],
            },
            {
              kind: 'textarea',
              key: 'passwordLocation',
              label: 'Password Location',
              placeholder: 'Where/how is the password stored?',
            },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Social Media & Online Accounts',
      children: [
        countList(
          'digital.social',
          'How many social media/online accounts do you have?',
          'Online Account ',
          'Add Another Online Account',
          [
            {
              kind: 'text',
              key: 'platformService',
              label: 'Platform/Service',
              placeholder: 'e.g., Facebook, Instagram, LinkedIn',
            },
            { kind: 'text', key: 'associatedEmail', label: 'Associated Email', placeholder: 'Email used for this account' },
            { kind: 'text', key: 'usernameLogin', label: 'Username/Login', placeholder: 'Your username or account ID' },
            {
              kind: 'textarea',
              key: 'accountInstructions',
              label: 'Account Instructions',
              placeholder: 'What would you like done with this account?',
            },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Banking & Financial Apps',
      children: [
        countList(
          'digital.financial',
          'How many financial apps do you use?',
          'Financial App ',
          'Add Another Financial App',
          [
            { kind: 'text', key: 'appName', label: 'App Name', placeholder: 'Name of the app/service' },
            { kind: 'text', key: 'usernameAccount', label: 'Username/Account', placeholder: 'Username or account identifier' },
            {
              kind: 'select',
              key: 'appType',
              label: 'App Type',
              prompt: 'Select type',
              options: [
                { value: 'banking', label: 'Banking App' },
                { value: 'investment', label: 'Investment Platform' },
                { value: 'crypto', label: 'Cryptocurrency Exchange' },
                { value: 'budgeting', label: 'Budgeting App' },
                { value: 'trading', label: 'Trading Platform' },
                { value: 'other', label: 'Other' },
              ],
            },
            ASSOCIATED_EMAIL_PHONE,
            {
              kind: 'textarea',
              key: 'connectedAccounts',
              label: 'Connected Accounts',
              placeholder: 'Any bank accounts or cards connected to this app',
            },
            {
              kind: 'textarea',
              key: 'securityNotes',
              label: 'Security Notes',
              placeholder: '2FA method, biometric access, etc. Do not include actual passwords.',
            },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Government & Official Portals',
      children: [
        countList(
          'digital.gov',
          'How many government/official portals/accounts do you have?',
          'Government Portal ',
          'Add Another Government Portal',
          [
            { kind: 'text', key: 'portalName', label: 'Portal Name', placeholder: 'Name of government or official portal' },
            {
              kind: 'text',
              key: 'userIdReferenceNumber',
              label: 'User ID/Reference Number',
              placeholder: 'Username or reference number',
            },
            {
              kind: 'select',
              key: 'portalType',
              label: 'Portal Type',
              prompt: 'Select type',
              options: [
                { value: 'tax', label: 'Tax Portal (IRD)' },
                { value: 'health', label: 'Health Portal' },
                { value: 'social-security', label: 'Social Security' },
                { value: 'immigration', label: 'Immigration' },
                { value: 'licensing', label: 'Licensing' },
                { value: 'other', label: 'Other' },
              ],
            },
            ASSOCIATED_EMAIL_PHONE,
            SECURITY_NOTES,
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Cloud Storage & Backup',
      children: [
        countList(
          'digital.cloud',
          'How many cloud storage accounts do you have?',
          'Cloud Storage ',
          'Add Another Cloud Storage Account',
          [
            {
              kind: 'select',
              key: 'serviceProvider',
              label: 'Service Provider',
              prompt: 'Select provider',
              options: [
                { value: 'google-drive', label: 'Google Drive' },
                { value: 'dropbox', label: 'Dropbox' },
                { value: 'onedrive', label: 'OneDrive' },
                { value: 'icloud', label: 'iCloud' },
                { value: 'amazon-drive', label: 'Amazon Drive' },
                { value: 'box', label: 'Box' },
                { value: 'other', label: 'Other' },
              ],
            },
            { kind: 'text', key: 'usernameEmail', label: 'Username/Email', placeholder: 'Account email or username' },
            {
              kind: 'textarea',
              key: 'importantStoredContent',
              label: 'Important Stored Content',
              placeholder: 'Brief description of important content stored here',
            },
            SECURITY_NOTES,
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Streaming, Subscriptions & Utilities',
      children: [
        countList(
          'digital.subscriptions',
          'How many digital subscriptions do you have?',
          'Subscription ',
          'Add Another Subscription',
          [
            { kind: 'text', key: 'serviceName', label: 'Service Name', placeholder: 'Name of service' },
            { kind: 'text', key: 'usernameEmail', label: 'Username/Email', placeholder: 'Email or username' },
            { kind: 'text', key: 'cost', label: 'Cost', placeholder: '£10/month' },
            {
              kind: 'select',
              key: 'subscriptionType',
              label: 'Subscription Type',
              prompt: 'Select type',
              options: [
                { value: 'streaming', label: 'Streaming Service' },
                { value: 'software', label: 'Software Subscription' },
                { value: 'news', label: 'News/Magazine' },
                { value: 'gaming', label: 'Gaming' },
                { value: 'productivity', label: 'Productivity Tools' },
                { value: 'other', label: 'Other' },
              ],
            },
            {
              kind: 'select',
              key: 'billingFrequency',
              label: 'Billing Frequency',
              prompt: 'Select frequency',
              options: [
                { value: 'monthly', label: 'Monthly' },
                { value: 'quarterly', label: 'Quarterly' },
                { value: 'annually', label: 'Annually' },
                { value: 'one-time', label: 'One-time' },
              ],
            },
            { kind: 'text', key: 'paymentMethod', label: 'Payment Method', placeholder: 'Payment method details' },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Cryptocurrency & Digital Assets',
      children: [
        countList(
          'digital.crypto',
          'How many cryptocurrency wallets or accounts do you have?',
          'Cryptocurrency Wallet/Account ',
          'Add Another Cryptocurrency Wallet',
          [
            {
              kind: 'select',
              key: 'walletType',
              label: 'Wallet Type',
              prompt: 'Select type',
              options: [
                { value: 'hardware', label: 'Hardware Wallet' },
                { value: 'software', label: 'Software Wallet' },
                { value: 'exchange', label: 'Exchange Account' },
                { value: 'mobile', label: 'Mobile Wallet' },
                { value: 'web', label: 'Web Wallet' },
                { value: 'paper', label: 'Paper Wallet' },
              ],
            },
            { kind: 'text', key: 'exchangeWalletName', label: 'Exchange/Wallet Name', placeholder: 'Exchange or wallet name' },
            {
              kind: 'text',
              key: 'cryptocurrencyHeld',
              label: 'Cryptocurrency Held',
              placeholder: 'Crypto held (e.g., BTC, ETH)',
            },
            { kind: 'text', key: 'emailUsername', label: 'Email/Username', placeholder: 'Account email or username' },
            {
              kind: 'textarea',
              key: 'accessRecoveryInformation',
              label: 'Access & Recovery Information',
              placeholder:
                'Instructions for accessing wallet, e.g., private keys, seed phrase location, hardware wallet location, etc. DO NOT include actual private keys or seed phrases in this document.',
            },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Device Access & Security',
      children: [
        countList(
          'digital.devices',
          'How many devices would your family need access to?',
          'Device ',
          'Add Another Device',
          [
            {
              kind: 'select',
              key: 'deviceType',
              label: 'Device Type',
              prompt: 'Select type',
              options: [
                { value: 'laptop', label: 'Laptop' },
                { value: 'desktop', label: 'Desktop Computer' },
                { value: 'smartphone', label: 'Smartphone' },
                { value: 'tablet', label: 'Tablet' },
                { value: 'external-drive', label: 'External Drive' },
                { value: 'nas', label: 'NAS Device' },
                { value: 'other', label: 'Other' },
              ],
            },
            { kind: 'text', key: 'deviceDescription', label: 'Device Description', placeholder: 'e.g., MacBook Pro, iPhone 15' },
            { kind: 'text', key: 'location', label: 'Location', placeholder: 'Where is this device/box?' },
            {
              kind: 'textarea',
              key: 'accessInformation',
              label: 'Access Information',
              placeholder:
                'Instructions for accessing the device, e.g., lock type, PIN, fingerprint, face ID, account names. DO NOT include actual passwords.',
            },
            {
              kind: 'textarea',
              key: 'personalImportantData',
              label: 'Personal/Important Data',
              placeholder: "What's stored on this device?",
            },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Home Security Access',
      children: [
        countList(
          'digital.security',
          'How many home security systems do you have?',
          'Security System ',
          'Add Another Security System',
          [
            {
              kind: 'select',
              key: 'systemType',
              label: 'System Type',
              prompt: 'Select system type',
              options: [
                { value: 'alarm', label: 'Alarm System' },
                { value: 'camera', label: 'Security Cameras' },
                { value: 'smart-locks', label: 'Smart Locks' },
                { value: 'monitoring', label: 'Monitoring Service' },
                { value: 'access-control', label: 'Access Control' },
                { value: 'other', label: 'Other' },
              ],
            },
            { kind: 'text', key: 'manufacturerBrand', label: 'Manufacturer/Brand', placeholder: 'e.g., Ring, Arlo, ADT' },
            {
              kind: 'text',
              key: 'loginUsernameEmail',
              label: 'Login Username/Email',
              placeholder: 'Email or username to access system',
            },
            {
              kind: 'text',
              key: 'associatedPhoneNumber',
              label: 'Associated Phone Number',
              placeholder: 'Phone number associated with system',
            },
            {
              kind: 'textarea',
              key: 'accessInformation',
              label: 'Access Information',
              placeholder:
                'Instructions for accessing this system, e.g., app login, codes of physical controls, monitoring company credentials. DO NOT include actual passwords.',
            },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Password Management',
      children: [
        { kind: 'radio', key: 'digital.usesPasswordManager', label: 'Do you use a password manager?', options: YES_NO },
        {
          kind: 'select',
          key: 'digital.passwordManagerName',
          label: 'Manager Name',
          prompt: 'Select password manager',
          options: [
            { value: '1password', label: '1Password' },
            { value: 'lastpass', label: 'LastPass' },
            { value: 'bitwarden', label: 'Bitwarden' },
            { value: 'dashlane', label: 'Dashlane' },
            { value: 'keeper', label: 'Keeper' },
            { value: 'nordpass', label: 'NordPass' },
            { value: 'other', label: 'Other' },
          ],
          when: [{ key: 'digital.usesPasswordManager', is: ['yes'] }],
        },
        {
          kind: 'text',
          key: 'digital.passwordManagerAccountEmail',
          label: 'Account Email',
          placeholder: 'Email associated with password manager',
          when: [{ key: 'digital.usesPasswordManager', is: ['yes'] }],
        },
        {
          kind: 'textarea',
          key: 'digital.passwordManagerAccessInstructions',
          label: 'Access Instructions',
          placeholder:
            'Instructions on how to access your password manager in an emergency. DO NOT include the actual master password.',
          when: [{ key: 'digital.usesPasswordManager', is: ['yes'] }],
        },
      ],
    },
    {
      kind: 'block',
      title: 'Digital Legacy Plan',
      children: [
        {
          kind: 'textarea',
          key: 'digital.digitalLegacyPlan',
          label: 'General Instructions',
          placeholder:
            'General instructions for handling your digital accounts after your incapacitation, what should be preserved, deleted, memorialized, etc.',
        },
      ],
    },
  ],
};
